#pragma once
// A long text kept as a list of short pieces, each shared until changed: an
// edit copies the one or two pieces it touches, and a copy of the whole
// copies no text, however long it is. The notes widget keeps its editor's
// text so, to hand a snapshot of a long note to a worker at each save while
// each key costs next to nothing. Any thread, one owner at a time; copies
// may go to other threads.

#include <QString>

#include <vector>

class PiecedText {
public:
    /// Pieces are cut at about this many UTF-16 units.
    static constexpr qsizetype pieceSize = 8 * 1024;

    PiecedText() = default;
    explicit PiecedText(const QString& text) { assign(text); }

    void assign(const QString& text);
    /// Replaces `removed` units at `from` with `inserted`; `from` and
    /// `removed` must lie within the text.
    void replace(qsizetype from, qsizetype removed, const QString& inserted);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    /// The whole text in one string; costs a copy of it.
    QString joined() const;

private:
    std::vector<QString> m_pieces;
    qsizetype m_size = 0;
};
