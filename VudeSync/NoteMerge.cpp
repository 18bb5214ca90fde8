#include "VudeSync/NoteMerge.h"

#include "VudeKit/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

/// The byte offsets at which the text's user-perceived characters end.
std::vector<std::size_t> characterEnds(std::string_view text)
{
    std::vector<std::size_t> ends;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status) || !characters) {
        utext_close(utext);
        // Without ICU's data every byte counts as a character: still a valid cut.
        for (std::size_t i = 1; i <= text.size(); ++i)
            ends.push_back(i);
        return ends;
    }
    characters->setText(utext, status);
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next())
        ends.push_back(static_cast<std::size_t>(end));
    utext_close(utext);
    return ends;
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    return a == b || nfcNormalized(a) == nfcNormalized(b);
}

/// Whether `text` begins with `prefix`, character by character.
bool beginsWith(std::string_view text, std::string_view prefix)
{
    const auto normalizedText = nfcNormalized(text);
    const auto normalizedPrefix = nfcNormalized(prefix);
    if (normalizedText.compare(0, normalizedPrefix.size(), normalizedPrefix) != 0)
        return false;
    // The match must end between two characters of the text: "e" does not
    // begin "e\u0301" (é).
    if (normalizedPrefix.size() == normalizedText.size() || normalizedPrefix.empty())
        return true;
    for (const auto end : characterEnds(normalizedText)) {
        if (end == normalizedPrefix.size())
            return true;
        if (end > normalizedPrefix.size())
            return false;
    }
    return false;
}

struct CommonPrefix {
    std::size_t localBytes = 0;  // P's length in `local`
    std::size_t remoteBytes = 0; // the same characters' length in `remote`
};

/// The common beginning of two texts, cut just after its last lone line feed
/// (a CR LF pair is one character and does not count) when it holds one.
CommonPrefix commonPrefix(std::string_view local, std::string_view remote)
{
    const auto localEnds = characterEnds(local);
    const auto remoteEnds = characterEnds(remote);
    CommonPrefix walked;
    CommonPrefix lastLineBoundary;
    bool sawLineFeed = false;
    std::size_t localStart = 0;
    std::size_t remoteStart = 0;
    for (std::size_t i = 0; i < localEnds.size() && i < remoteEnds.size(); ++i) {
        const auto localCharacter = local.substr(localStart, localEnds[i] - localStart);
        const auto remoteCharacter = remote.substr(remoteStart, remoteEnds[i] - remoteStart);
        if (!canonicallyEqual(localCharacter, remoteCharacter))
            break;
        localStart = localEnds[i];
        remoteStart = remoteEnds[i];
        walked = {localStart, remoteStart};
        if (localCharacter == "\n") {
            sawLineFeed = true;
            lastLineBoundary = walked;
        }
    }
    return sawLineFeed ? lastLineBoundary : walked;
}

// --- Three ways -------------------------------------------------------------------

// Texts are compared in tokens: words (runs of anything but blanks and line
// feeds) with the blanks after them, the blanks that begin a line, each line
// feed alone, and the separator whole. A typed word is never cut apart, and a
// word the two sides share is met once.

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

struct Token {
    std::size_t begin = 0;
    std::size_t end = 0;
    int key = 0;
};

enum class Granularity { words, lines };

/// Gives every distinct token (canonically equivalent ones alike) one key.
class TokenKeys {
public:
    int key(std::string_view bytes)
    {
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        std::string normal = ascii ? std::string(bytes) : nfcNormalized(bytes);
        const auto [found, added] = m_keys.try_emplace(std::move(normal), static_cast<int>(m_keys.size()));
        return found->second;
    }

    std::vector<Token> tokenize(std::string_view text, Granularity granularity)
    {
        std::vector<Token> tokens;
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t end = i + 1;
            if (granularity == Granularity::lines) {
                while (end <= text.size() && text[end - 1] != '\n')
                    ++end;
                end = std::min(end, text.size());
            } else if (text.substr(i).starts_with(NoteMerge::separator)) {
                // The separator is one token: a merge keeps it whole or not
                // at all, never a piece of it.
                end = i + NoteMerge::separator.size();
            } else if (isBlankByte(text[i])) {
                while (end < text.size() && isBlankByte(text[end]))
                    ++end;
            } else if (text[i] != '\n') {
                while (end < text.size() && !isBlankByte(text[end]) && text[end] != '\n')
                    ++end;
                // A word with the blanks after it, known by the word alone:
                // the same word at the end of a line and before another is
                // one token, and a blank is never what two texts are matched
                // on.
                const std::size_t wordEnd = end;
                while (end < text.size() && isBlankByte(text[end]))
                    ++end;
                tokens.push_back({i, end, key(text.substr(i, wordEnd - i))});
                i = end;
                continue;
            }
            tokens.push_back({i, end, key(text.substr(i, end - i))});
            i = end;
        }
        return tokens;
    }

private:
    std::unordered_map<std::string, int> m_keys;
};

using Match = std::pair<std::size_t, std::size_t>;

/// The longest common subsequence of two key sequences as matched index
/// pairs, in order (Myers' difference algorithm after the common ends are
/// taken off). When the two differ by more than `maxEdits` tokens, the
/// middle is left unmatched and `exact` is cleared: the work and memory stay
/// bounded for any pair of notes.
std::vector<Match> matchesOf(const std::vector<int>& a, const std::vector<int>& b, std::size_t maxEdits, bool& exact)
{
    std::vector<Match> matches;
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
        matches.emplace_back(prefix, prefix);
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
           && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const auto n = static_cast<std::ptrdiff_t>(a.size() - prefix - suffix);
    const auto m = static_cast<std::ptrdiff_t>(b.size() - prefix - suffix);
    const auto at = [&](const std::vector<int>& keys, std::ptrdiff_t i) { return keys[prefix + static_cast<std::size_t>(i)]; };

    if (n > 0 && m > 0) {
        const std::ptrdiff_t limit = std::min<std::ptrdiff_t>(n + m, static_cast<std::ptrdiff_t>(maxEdits));
        // history[d] holds the furthest x on each diagonal k = -d-1 ... d+1
        // after d edits, at index k + d + 1.
        std::vector<std::vector<std::ptrdiff_t>> history;
        std::vector<std::ptrdiff_t> previous{0, 0, 0}; // "d = -1": diagonal 1 reaches x = 0
        std::ptrdiff_t found = -1;
        for (std::ptrdiff_t d = 0; d <= limit && found < 0; ++d) {
            std::vector<std::ptrdiff_t> current(static_cast<std::size_t>(2 * d + 3), 0);
            const auto prior = [&](std::ptrdiff_t k) { return previous[static_cast<std::size_t>(k + d)]; };
            for (std::ptrdiff_t k = -d; k <= d; k += 2) {
                std::ptrdiff_t x = (k == -d || (k != d && prior(k - 1) < prior(k + 1))) ? prior(k + 1) : prior(k - 1) + 1;
                std::ptrdiff_t y = x - k;
                while (x < n && y < m && at(a, x) == at(b, y)) {
                    ++x;
                    ++y;
                }
                current[static_cast<std::size_t>(k + d + 1)] = x;
                if (x >= n && y >= m) {
                    found = d;
                    break;
                }
            }
            history.push_back(std::move(current));
            previous = history.back();
        }
        if (found < 0) {
            exact = false;
        } else {
            std::vector<Match> middle;
            std::ptrdiff_t x = n;
            std::ptrdiff_t y = m;
            for (std::ptrdiff_t d = found; d > 0; --d) {
                const auto& before = history[static_cast<std::size_t>(d - 1)];
                const auto prior = [&](std::ptrdiff_t k) { return before[static_cast<std::size_t>(k + d)]; };
                const std::ptrdiff_t k = x - y;
                const bool down = k == -d || (k != d && prior(k - 1) < prior(k + 1));
                const std::ptrdiff_t priorK = down ? k + 1 : k - 1;
                const std::ptrdiff_t priorX = prior(priorK);
                const std::ptrdiff_t startX = down ? priorX : priorX + 1;
                while (x > startX && y > 0) {
                    --x;
                    --y;
                    middle.emplace_back(prefix + static_cast<std::size_t>(x), prefix + static_cast<std::size_t>(y));
                }
                x = priorX;
                y = priorX - priorK;
            }
            while (x > 0 && y > 0) {
                --x;
                --y;
                middle.emplace_back(prefix + static_cast<std::size_t>(x), prefix + static_cast<std::size_t>(y));
            }
            matches.insert(matches.end(), middle.rbegin(), middle.rend());
        }
    }
    for (std::size_t i = suffix; i > 0; --i)
        matches.emplace_back(a.size() - i, b.size() - i);
    return matches;
}

// Beyond this many inserted and deleted tokens between two texts, words give
// way to lines, and lines to one changed block: a merge stays quick on the
// main thread whatever the notes hold.
constexpr std::size_t kMaxEdits = 1000;
// The most cells of the table that lines a side up again; past it the first
// lining up stands.
constexpr std::size_t kMaxRealignCells = std::size_t{1} << 20;

/// `matches` (base `a` -> side `b`) again, as the common subsequence that
/// lines up the most `wanted` base tokens, then the most others. A base word
/// the other side changed, left out of one side's lining up while that side
/// holds the same word elsewhere (it moved the text, or a merge placed it
/// after the other's), would have the other side's change of it taken beside
/// the unchanged copy: a word twice, once half typed. Lined up, the change
/// takes the copy's place. Nothing changes when no such word is left out.
std::vector<Match> realigned(const std::vector<int>& a, const std::vector<int>& b, const std::vector<bool>& wanted,
                             std::vector<Match> matches)
{
    std::vector<bool> aMatched(a.size(), false);
    std::vector<bool> bMatched(b.size(), false);
    for (const auto& [i, j] : matches) {
        aMatched[i] = true;
        bMatched[j] = true;
    }
    std::unordered_map<int, int> looseInB;
    for (std::size_t j = 0; j < b.size(); ++j)
        if (!bMatched[j])
            ++looseInB[b[j]];
    const bool anyLeftOut = [&] {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (wanted[i] && !aMatched[i] && looseInB.contains(a[i]))
                return true;
        return false;
    }();
    if (!anyLeftOut)
        return matches;

    // Only the stretch between the ends both share is lined up again.
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
           && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const std::size_t n = a.size() - prefix - suffix;
    const std::size_t m = b.size() - prefix - suffix;
    if (n == 0 || m == 0 || (n + 1) * (m + 1) > kMaxRealignCells)
        return matches;

    // best[i][j]: the most weight lined up from a[prefix + i], b[prefix + j] on.
    const std::size_t width = m + 1;
    std::vector<int> best((n + 1) * width, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> int& { return best[i * width + j]; };
    // A wanted token outweighs every other the stretch can line up.
    const int wantedWeight = static_cast<int>(std::min(n, m)) + 1;
    const auto weight = [&](std::size_t i) { return wanted[prefix + i] ? wantedWeight : 1; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            int value = std::max(at(i + 1, j), at(i, j + 1));
            if (a[prefix + i] == b[prefix + j])
                value = std::max(value, weight(i) + at(i + 1, j + 1));
            at(i, j) = value;
        }
    }
    std::vector<Match> result;
    for (std::size_t i = 0; i < prefix; ++i)
        result.emplace_back(i, i);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n && j < m) {
        if (a[prefix + i] == b[prefix + j] && at(i, j) == weight(i) + at(i + 1, j + 1)) {
            result.emplace_back(prefix + i, prefix + j);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    for (std::size_t k = suffix; k > 0; --k)
        result.emplace_back(a.size() - k, b.size() - k);
    return result;
}

struct Sides {
    std::string_view base;
    std::string_view first;
    std::string_view second;
    std::vector<Token> baseTokens;
    std::vector<Token> firstTokens;
    std::vector<Token> secondTokens;
    std::vector<Match> toFirst;  // base -> first
    std::vector<Match> toSecond; // base -> second
};

std::vector<int> keysOf(const std::vector<Token>& tokens)
{
    std::vector<int> keys;
    keys.reserve(tokens.size());
    for (const auto& token : tokens)
        keys.push_back(token.key);
    return keys;
}

class ThreeWay {
public:
    /// `byText`: the two parts of a conflict go in by their text; else the
    /// first side's part always goes first.
    ThreeWay(std::string_view base, std::string_view first, std::string_view second, bool byText)
        : m_byText(byText)
    {
        m_sides.base = base;
        m_sides.first = first;
        m_sides.second = second;
        for (const auto granularity : {Granularity::words, Granularity::lines}) {
            m_sides.baseTokens = m_keys.tokenize(base, granularity);
            m_sides.firstTokens = m_keys.tokenize(first, granularity);
            m_sides.secondTokens = m_keys.tokenize(second, granularity);
            bool exact = true;
            const auto baseKeys = keysOf(m_sides.baseTokens);
            const auto firstKeys = keysOf(m_sides.firstTokens);
            const auto secondKeys = keysOf(m_sides.secondTokens);
            m_sides.toFirst = matchesOf(baseKeys, firstKeys, kMaxEdits, exact);
            m_sides.toSecond = matchesOf(baseKeys, secondKeys, kMaxEdits, exact);
            if (exact) {
                // Each side lined up again to keep, where it can, the words
                // the other changed.
                const auto changedBySecond = changedWords(m_sides.toSecond);
                const auto changedByFirst = changedWords(m_sides.toFirst);
                m_sides.toFirst = realigned(baseKeys, firstKeys, changedBySecond, std::move(m_sides.toFirst));
                m_sides.toSecond = realigned(baseKeys, secondKeys, changedByFirst, std::move(m_sides.toSecond));
            }
            if (exact)
                break;
        }
        m_firstKept.assign(m_sides.firstTokens.size(), false);
        m_secondKept.assign(m_sides.secondTokens.size(), false);
        m_firstBase.assign(m_sides.firstTokens.size(), kNotKept);
        m_secondBase.assign(m_sides.secondTokens.size(), kNotKept);
        for (const auto& [o, at] : m_sides.toFirst) {
            m_firstKept[at] = true;
            m_firstBase[at] = o;
        }
        for (const auto& [o, at] : m_sides.toSecond) {
            m_secondKept[at] = true;
            m_secondBase[at] = o;
        }
    }

    std::string merged()
    {
        const auto& s = m_sides;
        const std::size_t baseCount = s.baseTokens.size();
        std::vector<std::ptrdiff_t> inFirst(baseCount, -1);
        std::vector<std::ptrdiff_t> inSecond(baseCount, -1);
        for (const auto& [o, a] : s.toFirst)
            inFirst[o] = static_cast<std::ptrdiff_t>(a);
        for (const auto& [o, b] : s.toSecond)
            inSecond[o] = static_cast<std::ptrdiff_t>(b);

        std::string out;
        out.reserve(std::max(s.first.size(), s.second.size()));
        std::size_t o = 0;
        std::size_t a = 0;
        std::size_t b = 0;
        for (;;) {
            // What neither side changed.
            while (o < baseCount && inFirst[o] == static_cast<std::ptrdiff_t>(a)
                   && inSecond[o] == static_cast<std::ptrdiff_t>(b)) {
                append(out, s.first, s.firstTokens, a, a + 1);
                ++o;
                ++a;
                ++b;
            }
            if (o == baseCount && a == s.firstTokens.size() && b == s.secondTokens.size())
                return out;
            // Up to the next token both sides kept.
            std::size_t nextO = o;
            while (nextO < baseCount && (inFirst[nextO] < 0 || inSecond[nextO] < 0))
                ++nextO;
            const std::size_t nextA = nextO < baseCount ? static_cast<std::size_t>(inFirst[nextO]) : s.firstTokens.size();
            const std::size_t nextB = nextO < baseCount ? static_cast<std::size_t>(inSecond[nextO]) : s.secondTokens.size();
            chunk(out, o, nextO, a, nextA, b, nextB);
            o = nextO;
            a = nextA;
            b = nextB;
        }
    }

private:
    /// The base's words a side did not keep, by its lining up.
    std::vector<bool> changedWords(const std::vector<Match>& kept) const
    {
        const auto& base = m_sides.baseTokens;
        std::vector<bool> changed(base.size(), false);
        for (std::size_t o = 0; o < base.size(); ++o)
            changed[o] = !isGapByte(m_sides.base[base[o].begin]);
        for (const auto& [o, at] : kept)
            changed[o] = false;
        return changed;
    }

    static void append(std::string& out, std::string_view text, const std::vector<Token>& tokens, std::size_t from,
                       std::size_t to)
    {
        if (from >= to)
            return;
        const auto piece = text.substr(tokens[from].begin, tokens[to - 1].end - tokens[from].begin);
        // No text has two words side by side: where the blank between two
        // went with a part one side took out, one goes back, so the words
        // stay apart.
        if (!out.empty() && !isGapByte(out.back()) && !isGapByte(piece.front()))
            out.push_back(' ');
        out.append(piece);
    }

    static bool isGapByte(char c) { return c == '\n' || isBlankByte(c); }

    static bool sameKeys(const std::vector<Token>& x, std::size_t xFrom, std::size_t xTo, const std::vector<Token>& y,
                         std::size_t yFrom, std::size_t yTo)
    {
        if (xTo - xFrom != yTo - yFrom)
            return false;
        for (std::size_t i = 0; i < xTo - xFrom; ++i)
            if (x[xFrom + i].key != y[yFrom + i].key)
                return false;
        return true;
    }

    /// One stretch where at least one side differs from the base.
    void chunk(std::string& out, std::size_t o, std::size_t oEnd, std::size_t a, std::size_t aEnd, std::size_t b,
               std::size_t bEnd)
    {
        const auto& s = m_sides;
        const bool firstKept = sameKeys(s.firstTokens, a, aEnd, s.baseTokens, o, oEnd);
        const bool secondKept = sameKeys(s.secondTokens, b, bEnd, s.baseTokens, o, oEnd);
        if (firstKept) { // only the second side changed it, or neither
            append(out, s.second, s.secondTokens, b, bEnd);
            return;
        }
        if (secondKept || sameKeys(s.firstTokens, a, aEnd, s.secondTokens, b, bEnd)) {
            append(out, s.first, s.firstTokens, a, aEnd);
            return;
        }
        conflict(out, a, aEnd, b, bEnd);
    }

    static bool isBlank(std::string_view text, const Token& token)
    {
        return token.begin < token.end && isBlankByte(text[token.begin]);
    }

    bool holdsWord(const std::vector<Token>& tokens, std::size_t from, std::size_t to, std::string_view text) const
    {
        for (std::size_t i = from; i < to; ++i)
            for (std::size_t at = tokens[i].begin; at < tokens[i].end; ++at)
                if (text[at] != '\n' && !isBlankByte(text[at]))
                    return true;
        return false;
    }

    /// Both sides changed the same stretch, differently. What they share at
    /// its ends, and runs of words they share inside it, are kept once (a
    /// word one side typed and the other took in before typing on); where
    /// they still differ, a part only one side has is taken, a part one side
    /// kept from the base is given up for the other's change of it, and only
    /// two changes of the same part are kept from both around the separator,
    /// ordered by text so both devices build the same result.
    void conflict(std::string& out, std::size_t a, std::size_t aEnd, std::size_t b, std::size_t bEnd)
    {
        const auto& s = m_sides;
        std::size_t head = 0;
        while (a + head < aEnd && b + head < bEnd && s.firstTokens[a + head].key == s.secondTokens[b + head].key)
            ++head;
        std::size_t tail = 0;
        while (a + head + tail < aEnd && b + head + tail < bEnd
               && s.firstTokens[aEnd - 1 - tail].key == s.secondTokens[bEnd - 1 - tail].key)
            ++tail;
        append(out, s.first, s.firstTokens, a, a + head);
        a += head;
        b += head;
        aEnd -= tail;
        bEnd -= tail;

        std::vector<std::pair<Match, Match>> shared; // [start, end) in first, and in second
        if (a < aEnd && b < bEnd) {
            // Matched by words and line feeds only: a blank between two
            // words is no reason to match them.
            std::vector<int> firstKeys;
            std::vector<int> secondKeys;
            int unmatched = -1;
            for (std::size_t i = a; i < aEnd; ++i)
                firstKeys.push_back(isBlank(s.first, s.firstTokens[i]) ? unmatched-- : s.firstTokens[i].key);
            for (std::size_t i = b; i < bEnd; ++i)
                secondKeys.push_back(isBlank(s.second, s.secondTokens[i]) ? unmatched-- : s.secondTokens[i].key);
            bool exact = true;
            const auto matches = matchesOf(firstKeys, secondKeys, kMaxEdits, exact);
            std::size_t doneA = a;
            std::size_t doneB = b;
            for (std::size_t i = 0; i < matches.size();) {
                std::size_t j = i + 1;
                while (j < matches.size() && matches[j].first == matches[j - 1].first + 1
                       && matches[j].second == matches[j - 1].second + 1)
                    ++j;
                std::size_t start = a + matches[i].first;
                std::size_t end = a + matches[j - 1].first + 1;
                std::size_t secondStart = b + matches[i].second;
                std::size_t secondEnd = b + matches[j - 1].second + 1;
                i = j;
                // Line feeds alone anchor nothing.
                if (!holdsWord(s.firstTokens, start, end, s.first))
                    continue;
                // The same blanks on both sides of a shared run go with it.
                if (start > doneA && secondStart > doneB && isBlank(s.first, s.firstTokens[start - 1])
                    && s.firstTokens[start - 1].key == s.secondTokens[secondStart - 1].key) {
                    --start;
                    --secondStart;
                }
                if (end < aEnd && secondEnd < bEnd && s.firstTokens[end].key == s.secondTokens[secondEnd].key
                    && isBlank(s.first, s.firstTokens[end])) {
                    ++end;
                    ++secondEnd;
                }
                shared.push_back({{start, end}, {secondStart, secondEnd}});
                doneA = end;
                doneB = secondEnd;
            }
        }
        std::size_t atA = a;
        std::size_t atB = b;
        for (const auto& [inFirst, inSecond] : shared) {
            differing(out, atA, inFirst.first, atB, inSecond.first);
            append(out, s.first, s.firstTokens, inFirst.first, inFirst.second);
            atA = inFirst.second;
            atB = inSecond.second;
        }
        differing(out, atA, aEnd, atB, bEnd);
        append(out, s.first, s.firstTokens, aEnd, aEnd + tail);
    }

    /// How many tokens from `from` on (or back from `to`) a side kept from the
    /// base.
    static std::size_t keptRun(const std::vector<bool>& kept, std::size_t from, std::size_t to, bool fromStart)
    {
        std::size_t count = 0;
        while (count < to - from && kept[fromStart ? from + count : to - 1 - count])
            ++count;
        return count;
    }

    void differing(std::string& out, std::size_t a, std::size_t aEnd, std::size_t b, std::size_t bEnd)
    {
        const auto& s = m_sides;
        if (a == aEnd) {
            appendChanged(out, false, b, bEnd);
            return;
        }
        if (b == bEnd) {
            appendChanged(out, true, a, aEnd);
            return;
        }
        if (sameKeys(s.firstTokens, a, aEnd, s.secondTokens, b, bEnd)) {
            append(out, s.first, s.firstTokens, a, aEnd);
            return;
        }
        // One side kept base text here that the other changed: the change
        // stands, with whatever the keeping side wrote next to what it kept.
        const std::size_t firstLead = keptRun(m_firstKept, a, aEnd, true);
        const std::size_t secondLead = keptRun(m_secondKept, b, bEnd, true);
        const std::size_t firstTrail = keptRun(m_firstKept, a, aEnd, false);
        const std::size_t secondTrail = keptRun(m_secondKept, b, bEnd, false);
        if (secondLead > 0 && firstLead == 0) { // second kept, then wrote on
            appendChanged(out, true, a, aEnd);
            append(out, s.second, s.secondTokens, b + secondLead, bEnd);
            return;
        }
        if (firstLead > 0 && secondLead == 0) {
            appendChanged(out, false, b, bEnd);
            append(out, s.first, s.firstTokens, a + firstLead, aEnd);
            return;
        }
        if (secondTrail > 0 && firstTrail == 0) { // second wrote, then kept
            append(out, s.second, s.secondTokens, b, bEnd - secondTrail);
            appendChanged(out, true, a, aEnd);
            return;
        }
        if (firstTrail > 0 && secondTrail == 0) {
            append(out, s.first, s.firstTokens, a, aEnd - firstTrail);
            appendChanged(out, false, b, bEnd);
            return;
        }
        byPlace(out, a, aEnd, b, bEnd);
    }

    /// What each side wrote here, put where it wrote it: each base token
    /// here was kept by one side at most, so the other took it out and it
    /// goes; what a side wrote before a token it kept goes before that
    /// token's place, and only what both wrote at one place (after the last
    /// token either kept) is kept from both around the separator.
    void byPlace(std::string& out, std::size_t a, std::size_t aEnd, std::size_t b, std::size_t bEnd)
    {
        struct Run {
            std::size_t place; // the base token it goes before; kNotKept: the end
            bool first;
            std::size_t from;
            std::size_t to;
        };
        std::vector<Run> runs;
        const auto collect = [&runs](const std::vector<std::size_t>& baseOf, std::size_t from, std::size_t to,
                                     bool first) {
            std::size_t start = from;
            for (std::size_t i = from; i < to; ++i) {
                if (baseOf[i] == kNotKept)
                    continue;
                if (start < i)
                    runs.push_back({baseOf[i], first, start, i});
                start = i + 1;
            }
            if (start < to)
                runs.push_back({kNotKept, first, start, to});
        };
        collect(m_firstBase, a, aEnd, true);
        collect(m_secondBase, b, bEnd, false);
        std::stable_sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) { return x.place < y.place; });
        const auto& s = m_sides;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const Run& run = runs[i];
            if (i + 1 < runs.size() && runs[i + 1].place == run.place && run.first != runs[i + 1].first) {
                const Run& other = runs[i + 1];
                if (sameKeys(s.firstTokens, run.from, run.to, s.secondTokens, other.from, other.to))
                    append(out, s.first, s.firstTokens, run.from, run.to);
                else
                    conflictOf(out, run.from, run.to, other.from, other.to);
                ++i;
                continue;
            }
            if (run.first)
                append(out, s.first, s.firstTokens, run.from, run.to);
            else
                append(out, s.second, s.secondTokens, run.from, run.to);
        }
    }

    /// A side's part, without the words it kept from the base: in a stretch
    /// both changed, no base token is kept by both, so the other side took
    /// each of them out (or changed it, as a word finished there).
    void appendChanged(std::string& out, bool first, std::size_t from, std::size_t to)
    {
        const auto& text = first ? m_sides.first : m_sides.second;
        const auto& tokens = first ? m_sides.firstTokens : m_sides.secondTokens;
        const auto& kept = first ? m_firstKept : m_secondKept;
        std::size_t start = from;
        for (std::size_t i = from; i < to; ++i) {
            if (!kept[i] || isGapByte(text[tokens[i].begin]))
                continue;
            append(out, text, tokens, start, i);
            start = i + 1;
        }
        append(out, text, tokens, start, to);
    }

    /// Both parts, around the separator.
    void conflictOf(std::string& out, std::size_t a, std::size_t aEnd, std::size_t b, std::size_t bEnd)
    {
        const auto& s = m_sides;
        std::string mine;
        std::string theirs;
        append(mine, s.first, s.firstTokens, a, aEnd);
        append(theirs, s.second, s.secondTokens, b, bEnd);
        // The blanks both parts begin with go before the block, once.
        std::size_t blanks = 0;
        while (blanks < mine.size() && blanks < theirs.size() && mine[blanks] == theirs[blanks]
               && isBlankByte(mine[blanks]))
            ++blanks;
        out.append(mine, 0, blanks);
        // And those both end with go after it.
        std::size_t trailing = 0;
        while (trailing < mine.size() - blanks && trailing < theirs.size() - blanks
               && mine[mine.size() - 1 - trailing] == theirs[theirs.size() - 1 - trailing]
               && isBlankByte(mine[mine.size() - 1 - trailing]))
            ++trailing;
        const std::string after = mine.substr(mine.size() - trailing);
        std::string_view first = std::string_view(mine).substr(blanks, mine.size() - blanks - trailing);
        std::string_view second = std::string_view(theirs).substr(blanks, theirs.size() - blanks - trailing);
        if (m_byText && nfcNormalized(second) < nfcNormalized(first))
            std::swap(first, second);
        // A word that ended where the block begins stays apart from it.
        if (!out.empty() && !first.empty() && !isGapByte(out.back()) && !isGapByte(first.front()))
            out.push_back(' ');
        out.append(first);
        // A part that is itself a conflicted copy from an earlier merge
        // already stands apart: it is not set apart twice.
        if (!first.ends_with(NoteMerge::separator) && !second.starts_with(NoteMerge::separator))
            out.append(NoteMerge::separator);
        out.append(second);
        out.append(after);
    }

    static constexpr std::size_t kNotKept = static_cast<std::size_t>(-1);
    bool m_byText = true;
    TokenKeys m_keys;
    Sides m_sides;
    /// Which tokens of each side are the base's, kept.
    std::vector<bool> m_firstKept;
    std::vector<bool> m_secondKept;
    /// The base token each side's token is, or kNotKept.
    std::vector<std::size_t> m_firstBase;
    std::vector<std::size_t> m_secondBase;
};

} // namespace

std::string NoteMerge::merge(const std::optional<std::string>& base, const std::string& local,
                             const std::string& remote, Order order) const
{
    if (canonicallyEqual(local, remote))
        return local;
    if (local.empty())
        return remote;
    if (remote.empty())
        return local;
    if (beginsWith(remote, local))
        return remote;
    if (beginsWith(local, remote))
        return local;
    if (base) {
        if (canonicallyEqual(local, *base))
            return remote;
        if (canonicallyEqual(remote, *base))
            return local;
        // Both changed: what each changed is taken, and only a stretch both
        // changed differently is kept twice. The sides go in by text (or in
        // the order asked), not by which is local, so two devices merging
        // each other's text agree.
        const bool remoteFirst = order == Order::byText ? nfcNormalized(remote) < nfcNormalized(local)
                                                        : order == Order::remoteFirst;
        return ThreeWay(*base, remoteFirst ? remote : local, remoteFirst ? local : remote, order == Order::byText)
            .merged();
    }

    const auto prefix = commonPrefix(local, remote);
    const std::string_view localRest = std::string_view(local).substr(prefix.localBytes);
    const std::string_view remoteRest = std::string_view(remote).substr(prefix.remoteBytes);
    // Ordered by text (or as asked), not by which is local, so two devices
    // merging each other's text build the same result. UTF-8 byte order is
    // scalar-value order.
    const bool remoteFirst = order == Order::byText ? nfcNormalized(remoteRest) < nfcNormalized(localRest)
                                                    : order == Order::remoteFirst;
    const auto first = remoteFirst ? remoteRest : localRest;
    const auto second = remoteFirst ? localRest : remoteRest;

    std::string merged(std::string_view(local).substr(0, prefix.localBytes));
    merged.reserve(merged.size() + first.size() + separator.size() + second.size());
    merged.append(first).append(separator).append(second);
    return merged;
}

bool NoteMerge::wouldConflict(const std::optional<std::string>& base, const std::string& local,
                              const std::string& remote, Order order) const
{
    return merge(base, local, remote, order).find(separator) != std::string::npos;
}
