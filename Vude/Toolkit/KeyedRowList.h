#pragma once
// A scrolling column of rows, one per item, each kept by its item's id
// (KeyedWidgets): a refresh moves, updates, adds and deletes rows, never
// rebuilds the ones that stay, so a hovered row stays hovered and a
// "Copied" mark keeps running. The list takes every wheel event over it
// (ScrollArea).
//
// The column is virtual: rows are made only for the items in view and a
// few around them (`overscan` on either side), placed at their item's
// place, and every row is as tall as the first one made says (its size
// hint within its minimum and maximum, so a fixed height counts). A list of twenty
// thousand items costs a refresh a walk over their ids and a few dozen
// rows; a row scrolled far out of view is let go and made again when it
// comes back.
//
//     KeyedRowList<Uuid, ClipRow> list;
//     list.setItems(clips, [](const NotchClip& clip) { return clip.id; },
//                   [&](const NotchClip& clip, QWidget* parent) { return new ClipRow(environment, parent); },
//                   [](ClipRow& row, const NotchClip& clip) { row.setClip(clip); });

#include "Vude/Toolkit/KeyedWidgets.h"
#include "Vude/Toolkit/ScrollArea.h"

#include <QScrollBar>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

template <typename Key, typename Row>
class KeyedRowList final : public ScrollArea {
public:
    /// Rows made beyond either edge of the view.
    static constexpr int overscan = 16;

    explicit KeyedRowList(QWidget* parent = nullptr) : ScrollArea(parent), m_column(new Column(*this)), m_rows(*m_column)
    {
        m_column->setAutoFillBackground(false);
        setWidget(m_column);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
    }

    /// Points between rows.
    void setSpacing(double spacing)
    {
        m_spacing = int(std::lround(spacing));
        placeRows();
    }

    /// One row per item, in the items' order. `make` builds the row of an id
    /// seen for the first time; `update` hands every row in view its item,
    /// the new ones included.
    template <typename Item, typename KeyOf, typename Make, typename Update>
    void setItems(std::vector<Item> items, KeyOf keyOf, Make make, Update update)
    {
        setItems(std::make_shared<const std::vector<Item>>(std::move(items)), std::move(keyOf), std::move(make),
                 std::move(update));
    }

    /// The same over a list the caller shares: it is kept as it is, not
    /// copied, for as long as its rows may be made. Null is an empty list.
    template <typename Item, typename KeyOf, typename Make, typename Update>
    void setItems(std::shared_ptr<const std::vector<Item>> items, KeyOf keyOf, Make make, Update update)
    {
        if (!items)
            items = std::make_shared<const std::vector<Item>>();
        std::vector<Key> keys;
        // A repeated id shows once, at its first place: the rows then take
        // their items through `places`, which is empty while no id repeats.
        std::vector<std::size_t> places;
        firstOfEachKey(*items, keyOf, keys, places);
        auto itemAt = [items = std::move(items),
                       places = std::make_shared<const std::vector<std::size_t>>(std::move(places))](
                          std::size_t index) -> const Item& {
            return (*items)[places->empty() ? index : (*places)[index]];
        };
        m_keys = std::move(keys);
        m_make = [itemAt, make](std::size_t index, QWidget* parent) -> Row* { return make(itemAt(index), parent); };
        m_update = [itemAt, update](Row& row, std::size_t index) { update(row, itemAt(index)); };
        placeRows();
    }

    /// The row shown for `key`; none when its item is out of view.
    Row* row(const Key& key) const { return m_rows.find(key); }
    /// The rows made, in the items' order.
    std::vector<Row*> rows() const { return m_rows.widgets(); }
    /// Every item's id, in order, each once.
    const std::vector<Key>& keys() const { return m_keys; }
    /// The height of every row; 0 until one was made.
    int rowHeight() const { return m_rowHeight; }

private:
    // The scrolled column: its height is what all rows would take, and a
    // change of its width places the rows again.
    class Column final : public QWidget {
    public:
        explicit Column(KeyedRowList& list) : m_list(list) {}

    protected:
        void resizeEvent(QResizeEvent* event) override
        {
            QWidget::resizeEvent(event);
            m_list.placeRows();
        }

    private:
        KeyedRowList& m_list;
    };

    void resizeEvent(QResizeEvent* event) override
    {
        ScrollArea::resizeEvent(event);
        placeRows();
    }

    // The keys of `items` in order, each once; `places` the index of each
    // key's item, left empty while no key repeats. Looked up in an open
    // table of indexes: a node per item, as a hash set makes, costs a list
    // of thousands more than all the rows in view.
    template <typename Item, typename KeyOf>
    static void firstOfEachKey(const std::vector<Item>& items, KeyOf& keyOf, std::vector<Key>& keys,
                               std::vector<std::size_t>& places)
    {
        keys.reserve(items.size());
        const std::uint64_t size = std::bit_ceil(std::max<std::uint64_t>(16, 2 * items.size()));
        const std::uint64_t mask = size - 1;
        const int shift = 64 - std::countr_zero(size);
        // 0 is a free slot, else the key's index in `keys` plus one.
        std::vector<std::uint32_t> table(size, 0);
        const std::hash<Key> hash;
        for (std::size_t i = 0; i < items.size(); ++i) {
            Key key = keyOf(items[i]);
            // The hash's high bits after a multiply: an integer's hash is
            // the integer, whose low bits alone may all be alike.
            std::uint64_t slot = (std::uint64_t(hash(key)) * 0x9E3779B97F4A7C15ull) >> shift;
            bool repeated = false;
            for (; table[slot] != 0; slot = (slot + 1) & mask)
                if (keys[table[slot] - 1] == key) {
                    repeated = true;
                    break;
                }
            if (repeated) {
                if (places.empty())
                    for (std::size_t kept = 0; kept < keys.size(); ++kept)
                        places.push_back(kept);
                continue;
            }
            if (!places.empty())
                places.push_back(i);
            table[slot] = std::uint32_t(keys.size() + 1);
            keys.push_back(std::move(key));
        }
    }

    // As a layout would size it: its hint within its minimum and maximum.
    static int heightOf(const QWidget& row)
    {
        const int hint = std::max(row.sizeHint().height(), row.minimumSizeHint().height());
        return std::clamp(hint, row.minimumHeight(), std::max(row.minimumHeight(), row.maximumHeight()));
    }

    // Makes, updates and places the rows in view; lets the others go.
    void placeRows()
    {
        if (m_placing)
            return;
        m_placing = true;
        const std::size_t count = m_keys.size();
        if (m_rowHeight == 0 && count > 0 && m_make) {
            // The first row made tells the height of all.
            const std::vector<Row*> first = m_rows.reconcile({m_keys.front()}, [&](const Key&, QWidget* parent) {
                return m_make(0, parent);
            });
            if (!first.empty())
                m_rowHeight = std::max(1, heightOf(*first.front()));
        }
        const int pitch = std::max(1, m_rowHeight + m_spacing);
        const int total = count == 0 ? 0 : int(count) * pitch - m_spacing;
        m_column->setMinimumHeight(total);

        const int top = verticalScrollBar()->value();
        const int bottom = top + std::max(0, viewport()->height());
        const std::size_t first = std::size_t(std::max(0, top / pitch - overscan));
        const std::size_t last = std::min(count, std::size_t(std::max(0, bottom / pitch + 1 + overscan)));
        std::vector<Key> inView;
        if (first < last)
            inView.assign(m_keys.begin() + std::ptrdiff_t(first), m_keys.begin() + std::ptrdiff_t(last));
        const std::vector<Row*> rows = m_rows.reconcile(inView, [&](const Key& key, QWidget* parent) -> Row* {
            const auto at = std::size_t(std::find(m_keys.begin() + std::ptrdiff_t(first), m_keys.end(), key) -
                                        m_keys.begin());
            return m_make(at, parent);
        });
        const int width = m_column->width();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::size_t index = first + i;
            m_update(*rows[i], index);
            rows[i]->setGeometry(0, int(index) * pitch, width, m_rowHeight);
            rows[i]->show();
        }
        m_placing = false;
    }

    Column* m_column;
    KeyedWidgets<Key, Row> m_rows;
    std::vector<Key> m_keys;
    std::function<Row*(std::size_t index, QWidget* parent)> m_make;
    std::function<void(Row& row, std::size_t index)> m_update;
    int m_spacing = 0;
    int m_rowHeight = 0;
    bool m_placing = false;
};
