/*
 * Tests Announcer's handling of handlers that subscribe or unsubscribe during an announcement, and
 * Subscription's lifetime: it ends with its owner, survives a move, and can be reset after its
 * announcer is gone.
 */
#include "platform/Announcer.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace zv;

TEST(Announcer, HandlersMaySubscribeAndUnsubscribeWhileAnnounced) {
    Announcer<int> a;
    std::vector<std::string> log;
    Announcer<int>::Token second = 0, late = 0;
    auto first = a.Subscribe([&](int e) {
        log.push_back("first " + std::to_string(e));
        a.Unsubscribe(second);   // the next one in this round is skipped
        // The guard keeps each announcement from adding another handler. A handler added mid-round
        // is first heard on announcement 2.
        if (!late) late = a.Subscribe([&](int x) { log.push_back("late " + std::to_string(x)); });
    });
    second = a.Subscribe([&](int e) { log.push_back("second " + std::to_string(e)); });
    a.Announce(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first 1"})) << "a new handler waits for the next announcement";
    a.Announce(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first 1", "first 2", "late 2"}));
    a.Unsubscribe(first);
    a.Unsubscribe(first);   // spent: nothing
    a.Unsubscribe(9999);
    a.Announce(3);
    EXPECT_EQ(log.back(), "late 3");
    // Three entries from announcements 1 and 2, plus "late 3". The unsubscribed first handler adds
    // nothing.
    EXPECT_EQ(log.size(), 4u);
}

TEST(Announcer, ASubscriptionEndsWithItsOwnerAndOutlivesItsAnnouncer) {
    auto a = std::make_unique<Announcer<int>>();
    int heard = 0;
    {
        Subscription s(*a, [&](int) { ++heard; });
        a->Announce(0);
        Subscription moved = std::move(s);
        a->Announce(0);
    }
    a->Announce(0);
    // Only the two announcements inside the scope are heard. Leaving it ends the subscription, so
    // the third is silent.
    EXPECT_EQ(heard, 2);
    EXPECT_FALSE(a->HasListeners());
    Subscription longer(*a, [&](int) { ++heard; });
    a.reset();
    longer.Reset();   // the announcer is gone: nothing to do, nothing breaks
    EXPECT_EQ(heard, 2);
}
