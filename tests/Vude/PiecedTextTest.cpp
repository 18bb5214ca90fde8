// The notes widget's copy of its editor's text: edits anywhere, across any
// number of pieces, give the text a plain string gives, and a copy taken
// before them keeps its text.
#include "Vude/Desk/PiecedText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr qsizetype kPiece = PiecedText::pieceSize;

QString letters(qsizetype count, char first)
{
    QString text;
    text.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        text += QLatin1Char(char(first + i % 26));
    return text;
}

} // namespace

TEST(PiecedTextTest, EditsGiveWhatThePlainStringGives)
{
    struct Case {
        const char* name;
        qsizetype from;
        qsizetype removed;
        QString inserted;
    };
    // Over a text of ten pieces and a bit.
    const qsizetype size = 10 * kPiece + 123;
    const std::vector<Case> cases{
        {"typed at the start", 0, 0, "x"},
        {"typed at the very end", size, 0, "x"},
        {"typed where a piece ends", kPiece, 0, "x"},
        {"the first unit of a piece deleted", kPiece, 1, ""},
        {"the last unit of a piece deleted", kPiece - 1, 1, ""},
        {"a stretch over several pieces replaced", kPiece / 2, 4 * kPiece, "new"},
        {"everything deleted", 0, size, ""},
        {"everything replaced by more than a piece", 0, size, letters(3 * kPiece + 5, 'A')},
        {"a long paste in the middle", 5 * kPiece + 3, 0, letters(7 * kPiece, 'a')},
        {"a stretch up to the very end deleted", 3 * kPiece + 9, size - 3 * kPiece - 9, ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QString plain = letters(size, 'a');
        PiecedText pieced(plain);
        const PiecedText before = pieced;
        pieced.replace(each.from, each.removed, each.inserted);
        plain.replace(each.from, each.removed, each.inserted);
        EXPECT_EQ(pieced.size(), plain.size());
        EXPECT_TRUE(pieced.joined() == plain);
        EXPECT_TRUE(before.joined() == letters(size, 'a')) << "a copy taken before keeps its text";
    }
}

TEST(PiecedTextTest, AnyRunOfEditsGivesWhatThePlainStringGives)
{
    std::mt19937 random(20261212);
    QString plain;
    PiecedText pieced;
    std::vector<std::pair<PiecedText, QString>> copies;
    for (int step = 0; step < 1200; ++step) {
        const qsizetype from = std::uniform_int_distribution<qsizetype>(0, plain.size())(random);
        qsizetype removed = 0;
        QString inserted;
        switch (step % 4) {
        case 0: // a key
            inserted = QString(QChar(char16_t(u'a' + step % 26)));
            break;
        case 1: // a backspace
            removed = std::min<qsizetype>(1, plain.size() - from);
            break;
        case 2: // a paste
            inserted = letters(std::uniform_int_distribution<qsizetype>(1, 3 * kPiece)(random), 'A');
            break;
        default: // a cut
            removed = std::uniform_int_distribution<qsizetype>(0, std::min<qsizetype>(plain.size() - from, 2 * kPiece))(random);
            break;
        }
        pieced.replace(from, removed, inserted);
        plain.replace(from, removed, inserted);
        ASSERT_EQ(pieced.size(), plain.size()) << "step " << step;
        if (step % 97 == 0) {
            ASSERT_TRUE(pieced.joined() == plain) << "step " << step;
            copies.emplace_back(pieced, plain);
        }
    }
    EXPECT_TRUE(pieced.joined() == plain);
    for (const auto& [copy, text] : copies)
        EXPECT_TRUE(copy.joined() == text) << "copies keep the text they were taken with";
}
