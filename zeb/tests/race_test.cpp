// Fifty instances of build/zeb let go at the same moment: every message must
// arrive exactly once and whole, in the message file or in the buffer file, and
// each instance must report where its message went.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zeb/tests/expected_texts.h"
#include "zeb/tests/zeb_process.h"

namespace {

constexpr int INSTANCES = 50;
constexpr int WORDS_PER_MESSAGE = 40;
constexpr int ROUNDS = 10;

std::vector<std::string> MessageWords(int instance) {
    const std::string number = std::to_string(instance);
    std::vector<std::string> words{std::string("MESSAGE").append(number)};
    for (int k = 0; k < WORDS_PER_MESSAGE; ++k)
        words.push_back(std::string("W").append(number).append(".").append(std::to_string(k)));
    return words;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string message;
    for (const std::string& w : words) message += (message.empty() ? "" : " ") + w;
    return message;
}

// The messages of a buffer file: each entry is CR LF followed by one message.
std::vector<std::string> BufferEntries(const std::string& buffer) {
    std::vector<std::string> entries;
    if (!buffer.starts_with("\r\n")) {
        ADD_FAILURE() << "buffer does not begin with CR LF";
        return entries;
    }
    size_t start = 2;
    for (;;) {
        const size_t end = buffer.find("\r\n", start);
        entries.push_back(buffer.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return entries;
}

// One race: every instance is started, held at a gate, and let go together.
void RaceOnce(bool messageWaiting) {
    zebtest::Sandbox box;
    zebtest::Tree before = {{"data/", ""}};
    if (messageWaiting) before["data/ZEB.TXT"] = "EARLIER";
    zebtest::WriteTree(box.root, before);

    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    std::vector<zebtest::StartedZeb> started;
    for (int i = 0; i < INSTANCES; ++i)
        started.push_back(zebtest::StartZeb(box.RunFolder(), MessageWords(i), "1", gate[0], gate[1]));
    ::close(gate[1]);  // lets every instance go
    ::close(gate[0]);

    std::vector<std::string> inFile, inBuffer;
    for (int i = 0; i < INSTANCES; ++i) {
        const zebtest::ZebRun run = zebtest::FinishZeb(started[static_cast<size_t>(i)]);
        const std::string message = Joined(MessageWords(i));
        EXPECT_EQ(run.status, 0) << "instance " << i;
        if (run.console == TO_FILE + message) inFile.push_back(message);
        else if (run.console == TO_BUFFER + message) inBuffer.push_back(message);
        else ADD_FAILURE() << "instance " << i << " printed " << run.console;
    }

    const zebtest::Tree after = zebtest::ReadTree(box.root);
    std::vector<std::string> names;
    for (const auto& entry : after) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"data/", "data/ZEB.TXT", "data/ZEBBUFF.TXT", "run/"}));

    // Exactly the instance that said so owns the message file; an earlier
    // message file is never touched.
    const std::string messageFile = after.count("data/ZEB.TXT") ? after.at("data/ZEB.TXT") : "";
    if (messageWaiting) {
        EXPECT_TRUE(inFile.empty());
        EXPECT_EQ(messageFile, "EARLIER");
    } else {
        ASSERT_EQ(inFile.size(), 1u);
        EXPECT_EQ(messageFile, inFile[0]);
    }

    // The buffer holds every other message once, whole, in some order.
    std::vector<std::string> entries =
        BufferEntries(after.count("data/ZEBBUFF.TXT") ? after.at("data/ZEBBUFF.TXT") : "");
    std::sort(entries.begin(), entries.end());
    std::sort(inBuffer.begin(), inBuffer.end());
    EXPECT_EQ(entries, inBuffer);
    EXPECT_EQ(inFile.size() + inBuffer.size(), static_cast<size_t>(INSTANCES));
}

// A lost race does not show every time, so each start is raced several times;
// the first round that goes wrong is the one reported.
TEST(ZebRace, FiftyAtOnceLoseAndSplitNothing) {
    struct Case {
        const char* label;
        bool messageWaiting;  // a message file from earlier is there before the start
    };
    const Case cases[] = {{"no message file yet", false}, {"message already waiting", true}};
    for (const Case& c : cases) {
        for (int round = 1; round <= ROUNDS && !HasFailure(); ++round) {
            SCOPED_TRACE(std::string(c.label) + ", round " + std::to_string(round));
            RaceOnce(c.messageWaiting);
        }
    }
}

}  // namespace
