// When the window manager's resize requests are answered: only by a frame shown after the size
// that followed the request, and a later request stands for an earlier one.
#include "sdl/resize_answers.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace brindel::sdl {
namespace {

TEST(ResizeAnswers, AFrameShownAfterTheNewSizeAnswersTheRequest) {
  ResizeAnswers answers;
  answers.requested(7);
  answers.resized();
  EXPECT_EQ(answers.frameShown(), 7u);
  // Answered once: the next frame answers nothing.
  EXPECT_EQ(answers.frameShown(), std::nullopt);
}

TEST(ResizeAnswers, AFrameOfTheOldSizeAnswersNothing) {
  ResizeAnswers answers;
  answers.requested(7);
  EXPECT_EQ(answers.frameShown(), std::nullopt);
  answers.resized();
  EXPECT_EQ(answers.frameShown(), 7u);
}

TEST(ResizeAnswers, ASizeBeforeTheRequestDoesNotCount) {
  ResizeAnswers answers;
  answers.resized();
  answers.requested(7);
  EXPECT_EQ(answers.frameShown(), std::nullopt);
}

TEST(ResizeAnswers, ALaterRequestWaitsForItsOwnSizeAndAnswersForBoth) {
  ResizeAnswers answers;
  answers.requested(7);
  answers.resized();
  answers.requested(8);
  EXPECT_EQ(answers.frameShown(), std::nullopt);
  answers.resized();
  EXPECT_EQ(answers.frameShown(), 8u);
}

TEST(ResizeAnswers, TheFullSerialIsKept) {
  ResizeAnswers answers;
  answers.requested(0x1'0000'0007);
  answers.resized();
  EXPECT_EQ(answers.frameShown(), 0x1'0000'0007u);
}

}  // namespace
}  // namespace brindel::sdl
