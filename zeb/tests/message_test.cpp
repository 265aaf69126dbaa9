// Joining the words into the message, the CR LF file texts, and the in-game test.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "zeb/in_game.h"
#include "zeb/message.h"

using zeb::BufferEntryBytes;
using zeb::JoinMessage;
using zeb::MessageFileBytes;

namespace {

struct JoinCase {
    std::vector<std::string_view> words;
    std::string message;
};

TEST(JoinMessage, JoinsWordsWithOneBlankBetweenEachTwo) {
    const JoinCase cases[] = {
        {{}, ""},
        {{"PING"}, "PING"},
        {{"HELLO", "WORLD"}, "HELLO WORLD"},
        {{"100%", "%s%n%d", "%%"}, "100% %s%n%d %%"},
        {{"TWO WORDS", "ONE"}, "TWO WORDS ONE"},
        {{"", "MIDDLE", ""}, " MIDDLE "},
        {{"A", "B", "C", "D"}, "A B C D"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(JoinMessage(c.words), c.message) << "words: " << c.words.size();
    }
}

struct FileTextCase {
    std::string_view message;
    std::string messageFile;  // content of a new message file
    std::string bufferEntry;  // bytes one message adds to the buffer file
};

TEST(FileTexts, LineBreaksBecomeCrLfAndBufferEntriesLeadWithOne) {
    const FileTextCase cases[] = {
        {"HELLO WORLD", "HELLO WORLD", "\r\nHELLO WORLD"},
        {"", "", "\r\n"},
        {"A\nB", "A\r\nB", "\r\nA\r\nB"},
        {"\n\n", "\r\n\r\n", "\r\n\r\n\r\n"},
        {"A\rB", "A\rB", "\r\nA\rB"},
        // A text-mode write turns every "\n" into "\r\n", even one after a "\r".
        {"A\r\nB", "A\r\r\nB", "\r\nA\r\r\nB"},
        {"50% %s", "50% %s", "\r\n50% %s"},
    };
    for (const FileTextCase& c : cases) {
        EXPECT_EQ(MessageFileBytes(c.message), c.messageFile) << "message: " << c.message;
        EXPECT_EQ(BufferEntryBytes(c.message), c.bufferEntry) << "message: " << c.message;
    }
}

TEST(IsInGame, OnlyTheExactSettingOneCounts) {
    struct Case {
        const char* setting;
        bool inGame;
    };
    const Case cases[] = {
        {nullptr, false}, {"", false},   {"1", true},     {"0", false},   {"01", false},
        {"1 ", false},    {" 1", false}, {"true", false}, {"yes", false}, {"11", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInGame(c.setting), c.inGame) << "setting: " << (c.setting ? c.setting : "(unset)");
    }
}

}  // namespace
