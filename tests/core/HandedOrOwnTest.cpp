#include "core/HandedOrOwn.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

/// Counts how many of it live, so that a test sees what the holder made and destroyed.
class Service : public QObject {
public:
    explicit Service(int& alive)
        : m_alive(alive)
    {
        ++m_alive;
    }
    ~Service() override { --m_alive; }

private:
    int& m_alive;
};

}

TEST(HandedOrOwn, TheHandedOneWinsAndTheOwnOneIsMadeOnlyWithoutIt)
{
    int alive = 0;
    int made = 0;
    Service given(alive);
    HandedOrOwn<Service> holder([&] {
        ++made;
        return std::make_unique<Service>(alive);
    });

    holder.hand(&given);
    EXPECT_EQ(&holder.get(), &given);
    EXPECT_EQ(holder.handed(), &given);
    EXPECT_EQ(made, 0);

    holder.hand(nullptr);
    Service& own = holder.get();
    EXPECT_NE(&own, &given);
    EXPECT_EQ(&holder.get(), &own);
    EXPECT_EQ(holder.handed(), nullptr);
    EXPECT_EQ(made, 1);

    holder.hand(&given);
    EXPECT_EQ(&holder.get(), &given);
    holder.hand(nullptr);
    EXPECT_EQ(&holder.get(), &own) << "a hand-down in between must not make a second one";
    EXPECT_EQ(made, 1);
}

TEST(HandedOrOwn, TheOwnOneGoesWithTheHolderAndTheHandedOneStays)
{
    int alive = 0;
    Service given(alive);
    {
        HandedOrOwn<Service> holder([&] { return std::make_unique<Service>(alive); });
        holder.get();
        holder.hand(&given);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 1);
}

TEST(HandedOrOwn, AGiverThatMayGoFirstLeavesTheOwnOneInItsPlace)
{
    int alive = 0;
    HandedOrOwn<Service, Handed::MayGoFirst> holder(
        [&] { return std::make_unique<Service>(alive); });
    auto given = std::make_unique<Service>(alive);
    holder.hand(given.get());
    EXPECT_EQ(&holder.get(), given.get());

    given.reset();
    EXPECT_EQ(holder.handed(), nullptr);
    holder.get();
    EXPECT_EQ(alive, 1);
}
