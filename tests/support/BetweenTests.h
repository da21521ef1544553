#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace test {

/// Runs `reset` before every test of the program, for what outlives a test when the whole program
/// runs in one process: a kit's one state, a singleton, a file in the shared folders. Define one at
/// namespace scope in a file of the program:
///
///     const test::BetweenTests freshKit{[] { Kit::reset(); }};
class BetweenTests {
public:
    explicit BetweenTests(std::function<void()> reset)
    {
        testing::UnitTest::GetInstance()->listeners().Append(new Listener(std::move(reset)));
    }

private:
    class Listener : public testing::EmptyTestEventListener {
    public:
        explicit Listener(std::function<void()> reset)
            : m_reset(std::move(reset))
        {
        }
        void OnTestStart(const testing::TestInfo&) override { m_reset(); }

    private:
        std::function<void()> m_reset;
    };
};

}
