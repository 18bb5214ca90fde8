#pragma once
// The settings window's sidebar: a search field on top and the fifteen
// panes in their five sections below, each row a tinted tile with the
// pane's symbol and its title. A click (or the arrow keys) selects a pane;
// exactly one is always selected.
//
// Typing in the search field lists only the panes whose title, or the title
// of one of whose rows, contains the text, ignoring case (a section without
// such a pane loses its heading); Return selects the first of them. The
// selection stays whatever the filter hides.

#include "Vude/Settings/SettingsPane.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class ScrollArea;

class SettingsSidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 220;
    static constexpr int rowHeight = 26;
    static constexpr int headingHeight = 24;
    static constexpr double tileSize = 18;
    static constexpr double tileRadius = 5;
    static constexpr double tileSymbolSize = 10;

    /// What the list shows, top to bottom.
    struct Entry {
        /// A section heading; none for a pane's row.
        std::optional<SettingsSection> heading;
        SettingsPane pane = SettingsPane::general;
    };
    /// Every pane under its section's heading.
    static std::vector<Entry> entries();
    /// `shown` under their sections' headings, in the sidebar's order.
    static std::vector<Entry> entries(const std::vector<SettingsPane>& shown);

    /// The titles of a pane's rows, for the search.
    using RowTitles = std::function<QStringList(SettingsPane)>;
    /// The panes `search` finds, in the sidebar's order; all of them for an
    /// empty search. `rowTitles` is asked only when the title alone does
    /// not match.
    static std::vector<SettingsPane> matching(const QString& search, const RowTitles& rowTitles);

    explicit SettingsSidebar(SettingsPane selection, QWidget* parent = nullptr);

    /// Where the search finds a pane's row titles; none: titles only.
    void setRowTitles(RowTitles rowTitles) { m_rowTitles = std::move(rowTitles); }
    /// The panes listed now, in order.
    std::vector<SettingsPane> shownPanes() const;

    SettingsPane selection() const { return m_selection; }
    /// Shows `pane` as selected (scrolled into view); never emits `selected`.
    void setSelection(SettingsPane pane);

    QLineEdit* searchField() const { return m_search; }
    QString search() const;

    /// The row of `pane` in the sidebar's coordinates.
    QRect rowRect(SettingsPane pane) const;
    /// The headings listed now, in order.
    QStringList headings() const;

signals:
    /// The user picked `pane`.
    void selected(SettingsPane pane);

private:
    class List;
    void filter();
    void pickFirst();

    SettingsPane m_selection;
    RowTitles m_rowTitles;
    QLineEdit* m_search = nullptr;
    ScrollArea* m_scroll = nullptr;
    List* m_list = nullptr;
};
