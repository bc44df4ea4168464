// Observer channels: delivery order, monitors that come and go during a
// broadcast, copies, suppression and aggregation.
#include "Platform/DualChannel.h"
#include "Platform/FocusedChannel.h"
#include "Platform/Monitor.h"
#include "Platform/UIChannel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Supplies the callbacks that broadcasts name by member pointer. The empty bodies let a monitor
// override only what it wants to hear.
class TestMonitor : public Monitor {
public:
    virtual void Changed() {}
    virtual void Renamed(std::string) {}
};

// Logs its name on every callback and then runs an optional hook.
class Recorder : public TestMonitor {
public:
    // Keeps a reference to the log, so the log must outlive the recorder.
    Recorder(std::string name, std::vector<std::string>& log)
        : mName(std::move(name))
        , mLog(log) {}

    void Changed() override {
        // Logged before the hook runs, so the entry is there even when the hook throws, detaches
        // this monitor or starts another broadcast.
        mLog.push_back(mName);
        if (mOnChanged) {
            mOnChanged();
        }
    }
    void Renamed(std::string text) override {
        mLog.push_back(mName + ":" + text);
        // Overwrites the parameter after logging it. If monitors shared one argument, the next one
        // would log "spoiled".
        text = "spoiled";
        if (mOnChanged) {
            mOnChanged();
        }
    }

    std::string mName;
    // All recorders of a test write to the same vector, which makes the order of calls across
    // monitors visible.
    std::vector<std::string>& mLog;
    std::function<void()> mOnChanged;
};

using Log = std::vector<std::string>;

// Members are destroyed in reverse order, so the recorders go first, while the channel they may be
// attached to and the log they refer to still exist. Keep the recorders declared last.
class ChannelTest : public testing::Test {
protected:
    Log mLog;
    FocusedChannel<TestMonitor> mChannel;
    Recorder mA{"A", mLog};
    Recorder mB{"B", mLog};
    Recorder mC{"C", mLog};

    // Delivery runs from the latest attached to the earliest, so a plain broadcast after this logs
    // C, B, A. Many tests below rely on C running first.
    void AttachABC() {
        mChannel.AddMonitor(&mA);
        mChannel.AddMonitor(&mB);
        mChannel.AddMonitor(&mC);
    }
    void Broadcast() { mChannel.Broadcast(&TestMonitor::Changed); }
};

TEST_F(ChannelTest, DeliversMostRecentlyAttachedFirstAndAttachesOnce) {
    AttachABC();
    mChannel.AddMonitor(&mB); // already here: stays where it is
    Broadcast();
    EXPECT_EQ(mLog, (Log{"C", "B", "A"}));

    FocusedChannel<TestMonitor> other;
    // A monitor belongs to one channel at a time: attaching it here takes it out of mChannel, with
    // no explicit removal.
    other.AddMonitor(&mB);
    EXPECT_EQ(mB.GetChannel(), &other);
    mLog.clear();
    Broadcast();
    EXPECT_EQ(mLog, (Log{"C", "A"}));

    // Detaching can also start from the monitor's side, by giving it no channel.
    mA.MonitorChannel(nullptr);
    EXPECT_EQ(mA.GetChannel(), nullptr);
    mLog.clear();
    Broadcast();
    EXPECT_EQ(mLog, (Log{"C"}));
}

TEST_F(ChannelTest, MonitorThatDetachesItselfLetsTheBroadcastGoOn) {
    AttachABC();
    // B is removed while the broadcast stands on it, so the step to A must not depend on B's place
    // in the list.
    mB.mOnChanged = [&] { mChannel.RemoveMonitor(&mB); };
    Broadcast();
    EXPECT_EQ(mLog, (Log{"C", "B", "A"}));
    EXPECT_EQ(mB.GetChannel(), nullptr);
    mLog.clear();
    Broadcast();
    EXPECT_EQ(mLog, (Log{"C", "A"}));
}

TEST_F(ChannelTest, MonitorDetachedBeforeItIsReachedIsNotCalled) {
    AttachABC();
    // C runs before B, so B is already gone when its turn would come; A must still be reached.
    mC.mOnChanged = [&] { mChannel.RemoveMonitor(&mB); };
    Broadcast();
    EXPECT_EQ(mLog, (Log{"C", "A"}));
}

TEST_F(ChannelTest, MonitorDetachedInANestedBroadcastIsSkippedByBoth) {
    AttachABC();
    bool nested = false;
    // The outer broadcast calls C, which starts the inner one. That calls C again, and this second
    // call removes B. The flag tells the two calls apart and prevents endless recursion.
    mC.mOnChanged = [&] {
        if (nested) {
            mChannel.RemoveMonitor(&mB);
            return;
        }
        nested = true;
        mLog.push_back("(");
        Broadcast();
        mLog.push_back(")");
    };
    Broadcast();
    // The inner broadcast had C at its position when C removed B; the outer
    // one had B at its position.
    EXPECT_EQ(mLog, (Log{"C", "(", "C", "A", ")", "A"}));
}

TEST_F(ChannelTest, MonitorDeletedByAnotherDuringTheBroadcastIsNotCalled) {
    // Held on the heap so that C's hook can destroy it in the middle of a broadcast, before its
    // own turn comes.
    auto doomed = std::make_unique<Recorder>("doomed", mLog);
    mChannel.AddMonitor(&mA);
    mChannel.AddMonitor(doomed.get());
    mChannel.AddMonitor(&mC);
    // The sanitizer build fails on any read of the freed monitor.
    mC.mOnChanged = [&] { doomed.reset(); };
    Broadcast();
    EXPECT_EQ(mLog, (Log{"C", "A"}));
}

TEST_F(ChannelTest, MonitorAttachedDuringTheBroadcastHearsOnlyTheNextOne) {
    mChannel.AddMonitor(&mA);
    // B is put at the front, which the running broadcast has already passed. In the second
    // broadcast B is heard first, and the hook's repeated attach changes nothing.
    mA.mOnChanged = [&] { mChannel.AddMonitor(&mB); };
    Broadcast();
    EXPECT_EQ(mLog, (Log{"A"}));
    mLog.clear();
    Broadcast();
    EXPECT_EQ(mLog, (Log{"B", "A"}));
}

TEST_F(ChannelTest, ThrowingMonitorStopsTheBroadcastAndLeavesTheChannelUsable) {
    AttachABC();
    bool fail = true;
    mB.mOnChanged = [&] {
        if (fail) {
            throw std::runtime_error("monitor failed");
        }
    };
    // The exception passes through Broadcast to the caller. C and B have logged by then, and A is
    // not reached.
    EXPECT_THROW(Broadcast(), std::runtime_error);
    EXPECT_EQ(mLog, (Log{"C", "B"}));
    fail = false;
    mLog.clear();
    mChannel.RemoveMonitor(&mC); // no stale iterator may be told to avoid it
    Broadcast();
    EXPECT_EQ(mLog, (Log{"B", "A"}));
}

TEST_F(ChannelTest, EachMonitorGetsItsOwnCopyOfTheArguments) {
    AttachABC();
    std::string name = "first";
    // C changes the caller's string: the monitors after it still hear the
    // value that was broadcast. Each monitor spoils only its own copy.
    mC.mOnChanged = [&] { name = "changed"; };
    mChannel.Broadcast(&TestMonitor::Renamed, name);
    EXPECT_EQ(mLog, (Log{"C:first", "B:first", "A:first"}));
}

TEST(Channel, DestroyedChannelLeavesItsMonitorsUnattached) {
    Log log;
    auto a = std::make_unique<Recorder>("A", log);
    auto b = std::make_unique<Recorder>("B", log);
    {
        FocusedChannel<TestMonitor> channel;
        channel.AddMonitor(a.get());
        channel.AddMonitor(b.get());
    }
    EXPECT_EQ(a->GetChannel(), nullptr);
    EXPECT_EQ(b->GetChannel(), nullptr);
    // The monitors outlive their channel. Their destruction must not reach back into it, which is
    // why the channel clears their pointers when it goes.
    a.reset();
    b.reset();
    EXPECT_TRUE(log.empty());
}

TEST(Channel, ChannelDestroyedByACallbackEndsTheBroadcast) {
    Log log;
    Recorder a("A", log);
    Recorder b("B", log);
    auto channel = std::make_unique<FocusedChannel<TestMonitor>>();
    channel->AddMonitor(&a);
    channel->AddMonitor(&b);
    // The channel is freed inside its own Broadcast call. Once B returns, the broadcast must stop
    // without touching the channel again, so A hears nothing.
    b.mOnChanged = [&] { channel.reset(); };
    channel->Broadcast(&TestMonitor::Changed);
    EXPECT_EQ(log, (Log{"B"}));
    EXPECT_EQ(a.GetChannel(), nullptr);
}

TEST(Channel, CopiesNeverTakeMonitorsButCopiedMonitorsJoinTheirSourcesChannel) {
    // Holding the channel as a member tests it through the owner's implicit copy constructor and
    // copy assignment, the way it is copied in practice.
    struct Owner {
        FocusedChannel<TestMonitor> mChannel;
    };
    Log log;
    Owner original;
    Recorder a("A", log);
    original.mChannel.AddMonitor(&a);

    Owner copy = original;
    copy.mChannel.Broadcast(&TestMonitor::Changed);
    EXPECT_TRUE(log.empty());
    copy = original;
    copy.mChannel.Broadcast(&TestMonitor::Changed);
    EXPECT_TRUE(log.empty());

    Recorder twin = a; // joins A's channel
    EXPECT_EQ(twin.GetChannel(), &original.mChannel);
    // The copy starts with the name "A" too, so it is renamed to tell the entries apart. It joined
    // later and therefore hears first.
    twin.mName = "twin";
    original.mChannel.Broadcast(&TestMonitor::Changed);
    EXPECT_EQ(log, (Log{"twin", "A"}));

    Recorder loner("loner", log);
    // The cast limits the assignment to the Monitor part. Recorder cannot be assigned as a whole,
    // because it has a reference member.
    static_cast<Monitor&>(twin) = loner; // takes the loner's (absent) channel
    EXPECT_EQ(twin.GetChannel(), nullptr);
}

TEST(Channel, SuppressionGuardLiftsTheCountWhenAnExceptionLeaves) {
    Log log;
    FocusedChannel<TestMonitor> channel;
    Recorder a("A", log);
    channel.AddMonitor(&a);
    try {
        // Each guard adds one to the count. Unwinding destroys both, so the count returns to 0
        // although the block is left by a throw.
        FocusedChannel<TestMonitor>::SuppressBroadcasts outer(channel);
        FocusedChannel<TestMonitor>::SuppressBroadcasts inner(channel);
        EXPECT_EQ(channel.GetSuppressionCount(), 2);
        channel.Broadcast(&TestMonitor::Changed);
        throw std::runtime_error("edit failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(channel.GetSuppressionCount(), 0);
    // The broadcast made under suppression is dropped, not queued: nothing arrives when the guards
    // go.
    EXPECT_TRUE(log.empty());
    channel.Broadcast(&TestMonitor::Changed);
    EXPECT_EQ(log, (Log{"A"}));
}

// The data and UI channels of one DualChannel write to a single log, so the order between the two
// groups of monitors can be checked.
class DualChannelTest : public testing::Test {
protected:
    Log mLog;
    DualChannel<TestMonitor> mChannel;
    Recorder mData{"data", mLog};
    Recorder mView{"view", mLog};
    Recorder mAggregator{"aggregator", mLog};

    void SetUp() override {
        // The view attaches first, yet data monitors hear a change first.
        mChannel.GetUIChannel().AddMonitor(&mView);
        mChannel.GetDataChannel().AddMonitor(&mData);
    }
    void Broadcast() { mChannel.Broadcast(&TestMonitor::Renamed, "x"); }
};

TEST_F(DualChannelTest, DataMonitorsHearAChangeBeforeViews) {
    Broadcast();
    EXPECT_EQ(mLog, (Log{"data:x", "view:x"}));
}

TEST_F(DualChannelTest, SuppressionLetsOnlyAPushedAggregatorHear) {
    {
        DualChannel<TestMonitor>::SuppressBroadcasts guard(mChannel);
        DualChannel<TestMonitor>::SuppressBroadcasts nested(mChannel);
        Broadcast();
        EXPECT_TRUE(mLog.empty());

        // An aggregator on the UI channel is called even while suppression is active; the data
        // monitor and the view stay silent.
        mChannel.GetUIChannel().PushAggregator(&mAggregator);
        Broadcast();
        EXPECT_EQ(mLog, (Log{"aggregator:x"}));
        mChannel.GetUIChannel().PopAggregator(&mAggregator);
        EXPECT_EQ(mAggregator.GetChannel(), nullptr);
    }
    // The guards on the dual channel raise the counts of both inner channels, so both must be back
    // at 0.
    EXPECT_EQ(mChannel.GetDataChannel().GetSuppressionCount(), 0);
    EXPECT_EQ(mChannel.GetUIChannel().GetSuppressionCount(), 0);
    // Nothing suppressed is replayed.
    mLog.clear();
    Broadcast();
    EXPECT_EQ(mLog, (Log{"data:x", "view:x"}));
}

TEST_F(DualChannelTest, AggregatorTakesEveryUIBroadcastUntilItGoes) {
    auto first = std::make_unique<Recorder>("first", mLog);
    UIChannel<TestMonitor>& ui = mChannel.GetUIChannel();
    ui.PushAggregator(first.get());
    ui.PushAggregator(&mAggregator); // replaces the place; first stays attached
    Broadcast();
    // The view and the replaced aggregator are both attached, yet neither hears the broadcast
    // while an aggregator holds the place.
    EXPECT_EQ(mLog, (Log{"data:x", "aggregator:x"}));

    // Destroying the aggregator clears the place.
    ui.PushAggregator(first.get());
    first.reset();
    // The place becomes empty; it does not fall back to the aggregator that held it before.
    EXPECT_EQ(ui.GetAggregator(), nullptr);
    mLog.clear();
    Broadcast();
    // With the place empty, mAggregator is heard as an ordinary monitor, before the view because
    // it was attached later.
    EXPECT_EQ(mLog, (Log{"data:x", "aggregator:x", "view:x"}));
}

} // namespace
