#pragma once

// Everything an application needs to describe a Material screen.
#include <brindel/application_frame.hpp>
#include <brindel/buttons.hpp>
#include <brindel/icons.hpp>
#include <brindel/make.hpp>
#include <brindel/page.hpp>
#include <brindel/swatch.hpp>
#include <brindel/theme.hpp>
#include <brindel/tooltip.hpp>
#include <brindel/widgets.hpp>
