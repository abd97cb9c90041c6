// The out-of-memory handler with its outside parts replaced: freeing, telling and ending.

#include "HxLandweaveNewHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxLandweaveNewHandlerTests
{

namespace
{
// Thrown by the replaced exit. A real exit does not return to the handler, and throwing keeps that
// true while the code reaches the test.
struct ProcessEnded
{
    int code;
};

// The handler's parts are shared by the whole process, so every test puts its own in and the
// destructor puts the earlier ones back.
class NewHandlerTest : public ::testing::Test
{
protected:
    NewHandlerTest()
    {
        HxNewHandlerParts parts;
        parts.freeMemory = [this]
        {
            ++freeCalls;
            // Calls the handler from inside its own run, as an allocation failing during the
            // freeing would.
            if (reenter)
                LandweaveNewHandler(0);
            return freed;
        };
        parts.showError = [this](const std::string& text)
        {
            messages.push_back(text);
        };
        parts.exit = [](int code)
        {
            throw ProcessEnded{code};
        };
        m_Previous = SetNewHandlerParts(parts);
    }
    ~NewHandlerTest() override { SetNewHandlerParts(m_Previous); }

    bool freed = false;
    bool reenter = false;
    int freeCalls = 0;
    std::vector<std::string> messages;

private:
    HxNewHandlerParts m_Previous;
};

TEST_F(NewHandlerTest, FreedTilesLetTheAllocationTryAgain)
{
    freed = true;
    EXPECT_EQ(LandweaveNewHandler(0), 1);
    EXPECT_EQ(freeCalls, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(NewHandlerTest, NothingFreedTellsTheUserAndEndsWithOne)
{
    try
    {
        LandweaveNewHandler(0);
        // Reached only if the handler returns instead of leaving through exit.
        FAIL() << "the process went on";
    }
    catch (const ProcessEnded& ended)
    {
        EXPECT_EQ(ended.code, 1);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Memory allocation error.\nThis can happen if you are using an application with large "
              "maps that does not use the large map support, or if you have a lot of map windows open "
              "at the same time.\nThe application will now close.");
    // The handler is ready again afterwards.
    freed = true;
    // The exception left the handler midway. Were it still marked as running, this call would be
    // taken for a recursive one.
    EXPECT_EQ(LandweaveNewHandler(0), 1);
}

TEST_F(NewHandlerTest, EnteringAgainWhileItRunsEndsTheProcess)
{
    reenter = true;
    try
    {
        LandweaveNewHandler(0);
        FAIL() << "the process went on";
    }
    catch (const ProcessEnded& ended)
    {
        EXPECT_EQ(ended.code, 1);
    }
    // The inner call ends the process before it frees anything, so there is one message and one
    // freeing.
    EXPECT_THAT(messages, ::testing::ElementsAre("Recursive call of LandweaveNewHandler. Exiting."));
    EXPECT_EQ(freeCalls, 1);
}
} // namespace

} // namespace HxLandweaveNewHandlerTests
