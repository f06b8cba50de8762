/*
 * Tests a lock that many readers may share, one writer may own, and one thread at a time may hold
 * in an upgradable way, which admits readers and can later become a write hold. The same thread
 * may lock again, except that a plain read cannot turn into a write or upgradable hold; such a
 * request is refused with an assertion instead of waiting on itself. The fixture counts
 * assertions, so refusals are checked along with the lock's state. Threads are steered by atomic
 * flags and polling, and questions about other threads are asked from short-lived ones, because
 * the answers depend on the caller.
 */
#include "quendle/base/lock.h"

#include "quendle/base/assert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Counts assertions so that refused upgrades and bad unlocks are visible.
class CountingHandler : public zcAssertHandler
{
public:
    void OnAssert(const char*, int, const char*, const wchar_t*) override { ++count; }
    // Atomic because an assertion may be raised on any of the test's threads.
    std::atomic<int> count{0};
};

class BaseLockTest : public ::testing::Test
{
protected:
    // The handler is registered by address, so it has to be unregistered before the fixture that
    // contains it is destroyed.
    void SetUp() override { zcErrorHandlers::RegisterAssertHandler(&m_Asserts); }
    void TearDown() override { zcErrorHandlers::UnregisterAssertHandler(&m_Asserts); }

    // Waits until the condition holds; a generous bound turns a deadlock into a failure.
    template <typename Pred>
    static bool Eventually(Pred pred)
    {
        // The steady clock is used so that a change of the system time can't shorten or stretch
        // the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    CountingHandler m_Asserts;
    zcReadersWriterLock m_Lock;
};

TEST_F(BaseLockTest, ReadersHoldTheLockTogether)
{
    constexpr int kReaders = 6;
    std::atomic<bool> release{false};
    std::atomic<int> inside{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            zcReadersWriterReadLock read(m_Lock);
            // Each reader stays inside until released, so the count reaches 6 only if all of them
            // hold the lock at the same moment.
            ++inside;
            while (!release.load())
                std::this_thread::yield();
        });
    }
    // Every reader is inside at once: exclusive readers could never get here.
    ASSERT_TRUE(Eventually([&] { return inside.load() == kReaders; }));
    EXPECT_EQ(m_Lock.GetNumReaders(), static_cast<size_t>(kReaders));
    EXPECT_FALSE(m_Lock.LockedForWriting());
    // This thread holds nothing itself, so the refusal comes from the other threads' reads.
    EXPECT_FALSE(m_Lock.TryWriteLock());
    release = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(m_Lock.GetNumReaders(), 0u);
}

TEST_F(BaseLockTest, OneWriterExcludesReadersAndOtherWriters)
{
    // Two fields that writers keep equal; a reader that sees them differ saw a half-made change.
    long a = 0, b = 0;
    // Atomic because several readers may set it at once under a shared hold. The two counters are
    // plain, as the lock alone has to order access to them.
    std::atomic<bool> torn{false};
    constexpr int kWriters = 4, kReaders = 4, kRounds = 2000;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                zcReadersWriterWriteLock write(m_Lock);
                ++a;
                // Gives up the processor between the two increments, so a reader wrongly let in
                // would be likely to see them differ.
                std::this_thread::yield();
                ++b;
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                zcReadersWriterReadLock read(m_Lock);
                if (a != b)
                    torn = true;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(torn.load());
    // Four writers of 2000 rounds make 8000; overlapping writers could lose increments and end
    // lower.
    EXPECT_EQ(a, kWriters * kRounds);
    EXPECT_EQ(b, kWriters * kRounds);
}

TEST_F(BaseLockTest, WriterHeldIsDetectedPerThread)
{
    zcReadersWriterWriteLock write(m_Lock);
    ASSERT_TRUE(write.IsHeld());
    EXPECT_TRUE(m_Lock.LockedForWriting());
    EXPECT_TRUE(m_Lock.IsWriteLockedByCurrentThread());
    // Each flag starts as the opposite of what is expected, so one the thread never set makes the
    // test fail.
    bool otherSeesLocked = false, otherSeesOwn = true, otherCouldRead = true, otherCouldWrite = true;
    std::thread([&] {
        otherSeesLocked = m_Lock.LockedForWriting();
        otherSeesOwn = m_Lock.IsWriteLockedByCurrentThread();
        otherCouldRead = m_Lock.TryReadLock();
        otherCouldWrite = m_Lock.TryWriteLock();
    }).join();
    EXPECT_TRUE(otherSeesLocked);
    EXPECT_FALSE(otherSeesOwn);
    EXPECT_FALSE(otherCouldRead);
    EXPECT_FALSE(otherCouldWrite);
    // Ends the hold before the locker goes out of scope, so the state can be checked while the
    // object still exists.
    write.Release();
    EXPECT_FALSE(m_Lock.LockedForWriting());
    EXPECT_FALSE(m_Lock.IsWriteLockedByCurrentThread());
}

TEST_F(BaseLockTest, ReentranceRulesOfOneThread)
{
    struct Case
    {
        const char* name;
        bool firstWrite;
        bool secondWrite;
        // Whether the second request succeeds while the first is still held. The refused row must
        // also raise exactly one assertion, and the granted rows none.
        bool secondGranted;
    };
    const Case cases[] = {
        {"read then read", false, false, true},
        {"write then write", true, true, true},
        {"write then read", true, false, true},
        {"read then write (no upgrade)", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int assertsBefore = m_Asserts.count.load();
        // The comma expression yields true whatever the read lock returns, so both branches give a
        // bool.
        ASSERT_TRUE(c.firstWrite ? m_Lock.WriteLock() : (m_Lock.ReadLock(), true));
        const bool granted = c.secondWrite ? m_Lock.WriteLock() : (m_Lock.ReadLock(), true);
        EXPECT_EQ(granted, c.secondGranted);
        EXPECT_EQ(m_Asserts.count.load() - assertsBefore, c.secondGranted ? 0 : 1);
        // Only a granted request is undone. Unlocking after a refusal would be an unlock without a
        // lock, which raises an assertion of its own.
        if (granted)
            c.secondWrite ? m_Lock.WriteUnlock() : m_Lock.ReadUnlock();
        c.firstWrite ? m_Lock.WriteUnlock() : m_Lock.ReadUnlock();
        EXPECT_FALSE(m_Lock.LockedForWriting());
        EXPECT_EQ(m_Lock.GetNumReaders(), 0u);
        // A read hold left behind by the refused request would make this fail, as a reader can't
        // become a writer.
        EXPECT_TRUE(m_Lock.TryWriteLock());
        m_Lock.WriteUnlock();
    }
}

TEST_F(BaseLockTest, ReadTakenWhileWritingOutlivesTheWrite)
{
    m_Lock.WriteLock();
    m_Lock.ReadLock();
    // Giving up the write with the read still held turns one into the other without a gap, so no
    // other writer can get in between. Other readers are admitted from here on.
    m_Lock.WriteUnlock();
    EXPECT_FALSE(m_Lock.LockedForWriting());
    EXPECT_TRUE(m_Lock.IsReadLockedByCurrentThread());
    bool otherCouldWrite = true, otherCouldRead = false;
    std::thread([&] {
        otherCouldWrite = m_Lock.TryWriteLock();
        otherCouldRead = m_Lock.TryReadLock();
        if (otherCouldRead)
            m_Lock.ReadUnlock();
    }).join();
    EXPECT_FALSE(otherCouldWrite);
    EXPECT_TRUE(otherCouldRead);
    m_Lock.ReadUnlock();
    EXPECT_TRUE(m_Lock.TryWriteLock());
    m_Lock.WriteUnlock();
}

TEST_F(BaseLockTest, WaitingWriterHoldsBackNewReadersButNotRepeatReads)
{
    m_Lock.ReadLock();
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        // Blocks here, as the test's own thread is reading.
        zcReadersWriterWriteLock write(m_Lock);
        writerDone = true;
    });
    // Once the writer waits, a new reader is refused...
    ASSERT_TRUE(Eventually([&] {
        // Each probe runs on a fresh thread, since one that already reads would be let in. Until
        // the writer is waiting a probe may succeed, and it must then give its read back or the
        // writer could never enter.
        bool refused = false;
        std::thread([&] {
            refused = !m_Lock.TryReadLock();
            if (!refused)
                m_Lock.ReadUnlock();
        }).join();
        return refused;
    }));
    // ...but the thread that already reads may read again without deadlock.
    m_Lock.ReadLock();
    m_Lock.ReadUnlock();
    EXPECT_FALSE(writerDone.load());
    // The reads are counted: the repeat brought them to two, the unlock above to one, and this
    // brings them to zero and lets the writer in.
    m_Lock.ReadUnlock();
    writer.join();
    EXPECT_TRUE(writerDone.load());
}

zcReadersWriterWriteLock TakeWriteLock(zcReadersWriterLock& lock)
{
    // Returned by value, so ownership has to travel with the object. If the emptied local still
    // unlocked when destroyed, the caller would receive a locker whose lock is already free.
    zcReadersWriterWriteLock write(lock);
    return write;
}

TEST_F(BaseLockTest, LockersMoveOwnership)
{
    {
        zcReadersWriterWriteLock handedBack = TakeWriteLock(m_Lock);
        EXPECT_TRUE(handedBack.IsHeld());
        EXPECT_TRUE(m_Lock.IsWriteLockedByCurrentThread());
        zcReadersWriterWriteLock moved(std::move(handedBack));
        // Reading the moved-from locker is deliberate: it must report that it holds nothing, so
        // that only the new owner unlocks.
        EXPECT_FALSE(handedBack.IsHeld());
        EXPECT_TRUE(moved.IsHeld());
        EXPECT_TRUE(m_Lock.LockedForWriting());
    }
    EXPECT_FALSE(m_Lock.LockedForWriting());

    zcReadersWriterLock other;
    zcReadersWriterReadLock read(m_Lock);
    zcReadersWriterReadLock readOther(other);
    read = std::move(readOther);  // gives back the first lock, holds the second
    EXPECT_FALSE(m_Lock.IsReadLockedByCurrentThread());
    EXPECT_TRUE(other.IsReadLockedByCurrentThread());
    read.Release();
    // A second Release meets a locker that has already let go.
    read.Release();
    EXPECT_FALSE(other.IsReadLockedByCurrentThread());
}

TEST_F(BaseLockTest, RefusedUpgradeLeavesAnUnheldLocker)
{
    zcReadersWriterReadLock read(m_Lock);
    // Waiting here would never end, because the read that blocks the write belongs to this same
    // thread. The request is refused at once and the locker stays empty, so its destructor has
    // nothing to unlock.
    zcReadersWriterWriteLock write(m_Lock);
    EXPECT_FALSE(write.IsHeld());
    EXPECT_EQ(m_Asserts.count.load(), 1);
    EXPECT_FALSE(m_Lock.LockedForWriting());
}

TEST_F(BaseLockTest, UnlockWithoutLockIsAssertedAndHarmless)
{
    m_Lock.ReadUnlock();
    m_Lock.WriteUnlock();
    // One assertion for each stray unlock. The write below then succeeds, which shows that neither
    // call disturbed the lock's counts.
    EXPECT_EQ(m_Asserts.count.load(), 2);
    EXPECT_TRUE(m_Lock.TryWriteLock());
    m_Lock.WriteUnlock();
}

TEST_F(BaseLockTest, UpgradableHoldLetsOtherThreadsReadButNotWrite)
{
    ASSERT_TRUE(m_Lock.UpgradableLock());
    EXPECT_TRUE(m_Lock.IsUpgradableLockedByCurrentThread());
    // Expected to become true, false and false: the hold admits readers but shuts out writers and
    // any second upgradable holder.
    bool couldRead = false, couldWrite = true, couldHold = true;
    std::thread([&] {
        couldRead = m_Lock.TryReadLock();
        if (couldRead)
            m_Lock.ReadUnlock();
        couldWrite = m_Lock.TryWriteLock();
        couldHold = m_Lock.TryUpgradableLock();
    }).join();
    EXPECT_TRUE(couldRead);
    EXPECT_FALSE(couldWrite);
    EXPECT_FALSE(couldHold);

    // A writer of another thread waits for the hold to end, and readers still come in meanwhile.
    std::atomic<bool> written{false};
    std::thread writer([&] {
        zcReadersWriterWriteLock write(m_Lock);
        written = true;
    });
    // Polls because a single attempt may fail for a moment. This differs from a plain read hold,
    // where a waiting writer keeps new readers out.
    ASSERT_TRUE(Eventually([&] {
        bool readerIn = false;
        std::thread([&] {
            readerIn = m_Lock.TryReadLock();
            if (readerIn)
                m_Lock.ReadUnlock();
        }).join();
        return readerIn;
    }));
    // The hold has not ended yet, so the writer must still be waiting; the unlock below is what
    // lets it in.
    EXPECT_FALSE(written.load());
    m_Lock.UpgradableUnlock();
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_FALSE(m_Lock.IsUpgradableLockedByCurrentThread());
}

TEST_F(BaseLockTest, UpgradeWaitsForTheReadersAndHoldsBackNewOnes)
{
    // These flags fix the order: the reader gets in, the saver asks to write, the reader leaves,
    // the saver gets the write, and the saver is let go.
    std::atomic<bool> reading{false}, releaseReader{false}, upgraded{false}, releaseWriter{false};
    std::thread reader([&] {
        zcReadersWriterReadLock read(m_Lock);
        reading = true;
        while (!releaseReader.load())
            std::this_thread::yield();
    });
    ASSERT_TRUE(Eventually([&] { return reading.load(); }));
    std::thread saver([&] {
        // The hold has to be taken before the read, since asking for it after a plain read is
        // refused. The lockers let go in reverse order: write, read, hold.
        zcReadersWriterUpgradableLock hold(m_Lock);
        zcReadersWriterReadLock ownRead(m_Lock);  // the holder's own reads do not stop its upgrade
        zcReadersWriterWriteLock write(m_Lock);
        upgraded = write.IsHeld();
        while (!releaseWriter.load())
            std::this_thread::yield();
    });
    // Once the holder waits to write, a new reader is refused; the reader inside keeps it waiting.
    ASSERT_TRUE(Eventually([&] {
        // A refusal here is the sign that the saver has begun its upgrade, as the hold alone would
        // still admit readers.
        bool refused = false;
        std::thread([&] {
            refused = !m_Lock.TryReadLock();
            if (!refused)
                m_Lock.ReadUnlock();
        }).join();
        return refused;
    }));
    EXPECT_FALSE(upgraded.load());
    releaseReader = true;
    reader.join();
    ASSERT_TRUE(Eventually([&] { return upgraded.load(); }));
    // The saver keeps its write until releaseWriter is set, so this can't race with its end.
    EXPECT_TRUE(m_Lock.LockedForWriting());
    releaseWriter = true;
    saver.join();
    EXPECT_FALSE(m_Lock.LockedForWriting());
    EXPECT_EQ(m_Lock.GetNumReaders(), 0u);
    // Upgrading from the upgradable hold is permitted, so unlike a write asked for after a plain
    // read it raises no assertion.
    EXPECT_EQ(m_Asserts.count.load(), 0);
}

TEST_F(BaseLockTest, UpgradableHoldRulesOfOneThread)
{
    struct Case
    {
        const char* name;
        // Plain function pointers are enough because the lambdas in the table capture nothing; the
        // lock is handed to them as an argument.
        bool (*first)(zcReadersWriterLock&);
        void (*undoFirst)(zcReadersWriterLock&);
        bool granted;
    };
    const Case cases[] = {
        {"write then hold", [](zcReadersWriterLock& l) { return l.WriteLock(); },
         [](zcReadersWriterLock& l) { l.WriteUnlock(); }, true},
        {"hold then hold", [](zcReadersWriterLock& l) { return l.UpgradableLock(); },
         [](zcReadersWriterLock& l) { l.UpgradableUnlock(); }, true},
        {"read then hold (no upgrade)", [](zcReadersWriterLock& l) { return l.ReadLock(), true; },
         [](zcReadersWriterLock& l) { l.ReadUnlock(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int assertsBefore = m_Asserts.count.load();
        ASSERT_TRUE(c.first(m_Lock));
        const bool granted = m_Lock.UpgradableLock();
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(m_Asserts.count.load() - assertsBefore, c.granted ? 0 : 1);
        if (granted)
            m_Lock.UpgradableUnlock();
        // The first lock goes last, after any granted hold has been given back, so the two nest
        // properly.
        c.undoFirst(m_Lock);
        EXPECT_FALSE(m_Lock.IsUpgradableLockedByCurrentThread());
        // Shows that the thread is no longer counted as a reader or holder that would stand in the
        // way of a new hold.
        EXPECT_TRUE(m_Lock.TryUpgradableLock());
        m_Lock.UpgradableUnlock();
    }
}

TEST_F(BaseLockTest, WriteHeldTimeCountsOnlyWriteHolds)
{
    m_Lock.ReadLock();
    m_Lock.ReadUnlock();
    m_Lock.UpgradableLock();
    m_Lock.UpgradableUnlock();
    // Exactly zero, however long the read and the upgradable hold lasted, as neither adds to the
    // total.
    EXPECT_EQ(m_Lock.GetWriteHeldTime().count(), 0);
    {
        zcReadersWriterWriteLock write(m_Lock);
        // Stays inside until the clock has visibly moved on. A shorter hold could begin and end on
        // the same tick and add nothing, which would make the check below fail by chance.
        const auto since = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() == since)
            std::this_thread::yield();
    }
    EXPECT_GT(m_Lock.GetWriteHeldTime().count(), 0);
}

} // namespace
