#pragma once

namespace brindel::sdl {

// What the operating system's processes need before SDL starts (unix/process.cpp,
// win32/process.cpp).
void prepareProcess();

}  // namespace brindel::sdl
