#include "Vude/Desk/PiecedText.h"

#include <iterator>

namespace {

/// `text` cut into pieces of `size` units, the last holding the rest.
std::vector<QString> cut(const QString& text, qsizetype size)
{
    std::vector<QString> pieces;
    if (text.size() <= 2 * size) {
        if (!text.isEmpty())
            pieces.push_back(text);
        return pieces;
    }
    pieces.reserve(std::size_t(text.size() / size + 1));
    for (qsizetype at = 0; at < text.size(); at += size)
        pieces.push_back(text.mid(at, size));
    return pieces;
}

} // namespace

void PiecedText::assign(const QString& text)
{
    m_pieces = cut(text, pieceSize);
    m_size = text.size();
}

void PiecedText::replace(qsizetype from, qsizetype removed, const QString& inserted)
{
    if (m_pieces.empty()) {
        assign(inserted);
        return;
    }
    // The piece holding `from` (the last one for the very end), and the one
    // holding the last unit removed.
    std::size_t first = 0;
    qsizetype firstStart = 0;
    while (first + 1 < m_pieces.size() && firstStart + m_pieces[first].size() <= from)
        firstStart += m_pieces[first++].size();
    const qsizetype end = from + removed;
    std::size_t last = first;
    qsizetype lastStart = firstStart;
    while (last + 1 < m_pieces.size() && lastStart + m_pieces[last].size() < end)
        lastStart += m_pieces[last++].size();

    // Only those two are copied; the pieces between them go whole.
    QString merged = m_pieces[first].left(from - firstStart);
    merged += inserted;
    merged += QStringView(m_pieces[last]).mid(end - lastStart);
    std::vector<QString> pieces = cut(merged, pieceSize);
    const auto at = m_pieces.erase(m_pieces.begin() + std::ptrdiff_t(first), m_pieces.begin() + std::ptrdiff_t(last) + 1);
    m_pieces.insert(at, std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    m_size += inserted.size() - removed;
}

QString PiecedText::joined() const
{
    QString text;
    text.reserve(m_size);
    for (const QString& piece : m_pieces)
        text += piece;
    return text;
}
