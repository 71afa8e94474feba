#include "Platform/Classes/CriticalSection.h"
#include "Platform/Classes/FileStream.h"
#include "Platform/Classes/Stream.h"
#include "Platform/Classes/Strings.h"
#include "Platform/Classes/Thread.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "KivTest.h"

class FileStreamTest : public KivTest {};

TEST_F(FileStreamTest, CreateWriteReopenReadRoundTrip) {
    std::string path = Root() + "/data.bin";
    {
        TFileStream out(path, fmCreate);
        out.WriteInt32(-7);
        out.WriteUInt32(0xA1B2C3D4u);
        out.WriteInt64(int64_t(1) << 40);
        out.WriteBuffer("tail", 4);
        EXPECT_EQ(out.GetSize(), 20);
    }
    {
        TFileStream in(path, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(in.ReadInt32(), -7);
        EXPECT_EQ(in.ReadUInt32(), 0xA1B2C3D4u);
        EXPECT_EQ(in.ReadInt64(), int64_t(1) << 40);
        char buf[8];
        EXPECT_THROW(in.ReadBuffer(buf, 5), EReadError);  // only 4 bytes left
        // Writing to a read-only stream moves nothing.
        EXPECT_THROW(in.WriteBuffer("x", 1), EWriteError);
        // A read at an offset leaves the position alone and stops at the end.
        const int64_t position = in.GetPosition();
        EXPECT_EQ(in.ReadAt(16, buf, 8), 4);
        EXPECT_EQ(std::string(buf, 4), "tail");
        EXPECT_EQ(in.ReadAt(20, buf, 8), 0);
        EXPECT_EQ(in.GetPosition(), position);
    }
    {
        TFileStream rw(path, fmOpenReadWrite | fmShareExclusive);
        rw.Seek(-4, TSeekOrigin::soEnd);
        rw.WriteBuffer("TAIL", 4);
        rw.SetSize(18);
        EXPECT_EQ(rw.GetSize(), 18);
        EXPECT_EQ(rw.GetPosition(), 18);
    }
    EXPECT_EQ(KivTestSupport::ReadFile(path).substr(16), "TA");
}

TEST_F(FileStreamTest, OpenAndCreateFailuresNameTheFileAndTheReason) {
    std::string missing = Root() + "/missing.txt";
    try {
        TFileStream s(missing, fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    std::string noFolder = Root() + "/no/such/folder/x";
    try {
        TFileStream s(noFolder, fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + noFolder + "\". No such file or directory");
    }
    // A folder is no file.
    EXPECT_THROW(TFileStream(Root(), fmOpenRead), EFOpenError);
}

TEST_F(FileStreamTest, StringListFileRoundTrip) {
    std::string path = Root() + "/list.txt";
    TStringList list;
    list.Add("Äpfel");
    list.Add("two words");
    list.SaveToFile(path);
    EXPECT_EQ(KivTestSupport::ReadFile(path), "Äpfel\ntwo words\n");
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_TRUE(back.Equals(list));
    EXPECT_THROW(back.LoadFromFile(Root() + "/nope"), EFOpenError);
}

TEST_F(FileStreamTest, NativeFileInfo) {
    std::string path = Root() + "/info.bin";
    KivTestSupport::WriteFile(path, "12345");
    TNativeFileInfo info;
    ASSERT_TRUE(GetNativeFileInfo(path, info));
    EXPECT_EQ(info.Size, 5);
    EXPECT_FALSE(info.Directory);
    EXPECT_GT(info.ModifySeconds, 1500000000);
    ASSERT_TRUE(GetNativeFileInfo(Root(), info));
    EXPECT_TRUE(info.Directory);
    EXPECT_FALSE(GetNativeFileInfo(Root() + "/none", info));
}

namespace {

class TCountingThread : public TThread {
public:
    std::atomic<int> Loops{0};
    ~TCountingThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        while (!Terminated()) {
            ++Loops;
            std::this_thread::yield();
        }
        SetReturnValue(42);
    }
};

class TFailingThread : public TThread {
protected:
    void Execute() override { throw EKivTestFailure("boom"); }

    struct EKivTestFailure : Exception {
        using Exception::Exception;
    };
};

}  // namespace

TEST(Thread, RunsUntilTerminatedAndWaitForAnswersTheReturnValue) {
    TCountingThread t;
    EXPECT_TRUE(t.Finished());  // not started yet
    t.Start();
    while (t.Loops.load() == 0) std::this_thread::yield();
    EXPECT_FALSE(t.WaitFor(10u));
    t.Terminate();
    EXPECT_TRUE(t.Terminated());
    EXPECT_EQ(t.WaitFor(), 42);
    EXPECT_TRUE(t.Finished());
}

TEST(Thread, AnExceptionInExecuteIsKeptNotFatal) {
    TFailingThread t;
    t.Start();
    ASSERT_TRUE(t.WaitFor(20000u));
    ASSERT_TRUE(t.GetFatalException());
    EXPECT_THROW(std::rethrow_exception(t.GetFatalException()), Exception);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    TCriticalSection cs;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            std::lock_guard<TCriticalSection> outer(cs);
            cs.Enter();  // recursive
            ++counter;
            cs.Leave();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

// Writes that append, overwrite, straddle the end or start past it, each
// checked against the bytes a plain array holds after the same writes.
TEST(MemoryStream, WritesLandWhereAPlainArrayWouldPutThem) {
    struct TStep {
        int64_t Position;
        std::string Bytes;
    };
    const std::vector<std::vector<TStep>> cases = {
        {{0, "abcd"}, {4, "ef"}},         // appends
        {{0, "abcdef"}, {2, "XY"}},       // inside
        {{0, "abcd"}, {2, "WXYZ"}},       // across the end
        {{0, "ab"}, {5, "cd"}},           // past the end: a gap of zeros
        {{3, "x"}, {0, "abc"}, {4, ""}},  // starts past an empty stream
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        TMemoryStream stream;
        std::string expected;
        for (const TStep& step : cases[c]) {
            stream.SetPosition(step.Position);
            stream.WriteBuffer(step.Bytes.data(), static_cast<int64_t>(step.Bytes.size()));
            if (step.Bytes.empty())
                continue;
            const auto end = static_cast<size_t>(step.Position) + step.Bytes.size();
            if (expected.size() < end)
                expected.resize(end, '\0');
            expected.replace(static_cast<size_t>(step.Position), step.Bytes.size(), step.Bytes);
            EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(end)) << "case " << c;
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()),
                              static_cast<size_t>(stream.GetSize())),
                  expected)
            << "case " << c;
    }
}
