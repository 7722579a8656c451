/*
 * Declares the font bytes built into the program, regular and medium.
 */
#pragma once

#include <span>

namespace brindel::embedded {
extern const std::span<const unsigned char> robotoRegular;
extern const std::span<const unsigned char> robotoMedium;
}  // namespace brindel::embedded
