#pragma once
// A column of rows kept by their item's id (KeyedWidgets), for lists that
// sit inside a larger scrolling view (a settings card): a refresh moves,
// updates, adds and deletes rows and never rebuilds the ones that stay. A
// row whose own button removed or moved it is still the same widget after
// the refresh, or it is hidden and deleted from the event loop, never inside
// its own clicked(). KeyedRowList is the scrolling variant.
//
// The column is as tall as all its rows, but makes rows only for the items
// the scroll area around it shows and a few beyond (`overscan` on either
// side; every row once shown when no scroll area holds it, the first few
// before), and makes the others as they scroll into view: a list of
// thousands costs a refresh a walk over their ids and a few dozen rows.
// Every row is as tall as the first one made says (its size hint within its
// minimum and maximum).
//
//     KeyedColumn<Uuid, AppRow> rows;
//     rows.setItems(apps, [](const QuickApp& app) { return app.id; },
//                   [&](const QuickApp& app, QWidget* parent) { return new AppRow(parent); },
//                   [](AppRow& row, const QuickApp& app) { row.show(app); });

#include "Vude/Toolkit/KeyedWidgets.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

/// What every KeyedColumn offers whatever its rows are.
class KeyedColumnBase : public QWidget {
public:
    using QWidget::QWidget;
    /// Makes a row for every item from now on, in view or not: for a copy
    /// that is read, not shown (the settings search reads its rows' titles).
    virtual void makeEveryRow() = 0;
};

template <typename Key, typename Row>
class KeyedColumn final : public KeyedColumnBase {
public:
    /// Rows made beyond either edge of the view.
    static constexpr int overscan = 16;

    explicit KeyedColumn(QWidget* parent = nullptr) : KeyedColumnBase(parent), m_rows(*this)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void makeEveryRow() override
    {
        m_everyRow = true;
        placeRows();
    }

    /// One row per item, in the items' order. `make` builds the row of an id
    /// seen for the first time; `update` hands every row made its item.
    template <typename Item, typename KeyOf, typename Make, typename Update>
    void setItems(const std::vector<Item>& items, KeyOf keyOf, Make make, Update update)
    {
        auto shown = std::make_shared<std::vector<Item>>();
        std::vector<Key> keys;
        keys.reserve(items.size());
        std::unordered_set<Key> seen;
        seen.reserve(items.size());
        for (const Item& item : items) {
            Key key = keyOf(item);
            // A repeated id shows once, at its first place.
            if (!seen.insert(key).second)
                continue;
            keys.push_back(std::move(key));
            shown->push_back(item);
        }
        m_keys = std::move(keys);
        m_make = [shown, make](std::size_t index, QWidget* parent) -> Row* { return make((*shown)[index], parent); };
        m_update = [shown, update](Row& row, std::size_t index) { update(row, (*shown)[index]); };
        placeRows();
    }

    /// The row shown for `key`; none when its item is out of view.
    Row* row(const Key& key) const { return m_rows.find(key); }
    /// The rows made, in the items' order.
    std::vector<Row*> rows() const { return m_rows.widgets(); }
    /// Every item's id, in order, each once.
    const std::vector<Key>& keys() const { return m_keys; }

    QSize sizeHint() const override { return {0, totalHeight()}; }
    QSize minimumSizeHint() const override { return {0, totalHeight()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        placeRows();
    }
    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        placeRows();
    }
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        placeRows();
    }

private:
    int pitch() const { return std::max(1, m_rowHeight); }
    int totalHeight() const { return int(m_keys.size()) * (m_keys.empty() ? 0 : m_rowHeight); }

    // As a layout would size it: its hint within its minimum and maximum.
    static int heightOf(const QWidget& row)
    {
        const int hint = std::max(row.sizeHint().height(), row.minimumSizeHint().height());
        return std::clamp(hint, row.minimumHeight(), std::max(row.minimumHeight(), row.maximumHeight()));
    }

    // The nearest scroll area whose viewport holds this column; its scrolls
    // bring rows into view.
    QAbstractScrollArea* scrollArea()
    {
        if (m_scrollArea)
            return m_scrollArea;
        for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(above->parentWidget());
            if (area && area->viewport() == above) {
                m_scrollArea = area;
                connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
                connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeRows(); });
                return area;
            }
        }
        return nullptr;
    }

    // The band of the column in view, in its own coordinates. Outside a
    // scroll area, all of it once shown, and its top until then (a copy
    // made only to be read).
    std::pair<int, int> band()
    {
        if (m_everyRow)
            return {0, totalHeight()};
        QAbstractScrollArea* area = scrollArea();
        if (!area)
            return {0, isVisible() ? totalHeight() : 0};
        const int top = mapFrom(area->viewport(), QPoint(0, 0)).y();
        return {top, top + area->viewport()->height()};
    }

    void placeRows()
    {
        if (m_placing)
            return;
        m_placing = true;
        const std::size_t count = m_keys.size();
        if (m_rowHeight == 0 && count > 0 && m_make) {
            const std::vector<Row*> first = m_rows.reconcile({m_keys.front()}, [&](const Key&, QWidget* parent) {
                return m_make(0, parent);
            });
            if (!first.empty())
                m_rowHeight = std::max(1, heightOf(*first.front()));
        }
        if (totalHeight() != m_laidOutHeight) {
            m_laidOutHeight = totalHeight();
            setFixedHeight(m_laidOutHeight);
            updateGeometry();
        }
        const auto [top, bottom] = band();
        const std::size_t first = std::size_t(std::max(0, top / pitch() - overscan));
        const std::size_t last =
            std::min(count, std::size_t(std::max(0, (bottom + pitch() - 1) / pitch() + overscan)));
        std::vector<Key> inView;
        if (first < last)
            inView.assign(m_keys.begin() + std::ptrdiff_t(first), m_keys.begin() + std::ptrdiff_t(last));
        const std::vector<Row*> rows = m_rows.reconcile(inView, [&](const Key& key, QWidget* parent) -> Row* {
            const auto at = std::size_t(std::find(m_keys.begin() + std::ptrdiff_t(first), m_keys.end(), key) -
                                        m_keys.begin());
            return m_make(at, parent);
        });
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::size_t index = first + i;
            m_update(*rows[i], index);
            rows[i]->setGeometry(0, int(index) * pitch(), width(), m_rowHeight);
            rows[i]->show();
        }
        m_placing = false;
    }

    KeyedWidgets<Key, Row> m_rows;
    std::vector<Key> m_keys;
    std::function<Row*(std::size_t index, QWidget* parent)> m_make;
    std::function<void(Row& row, std::size_t index)> m_update;
    QPointer<QAbstractScrollArea> m_scrollArea;
    int m_rowHeight = 0;
    int m_laidOutHeight = -1;
    bool m_placing = false;
    bool m_everyRow = false;
};
