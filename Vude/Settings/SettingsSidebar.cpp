#include "Vude/Settings/SettingsSidebar.h"

#include "Vude/Settings/SettingsSearch.h"
#include "Vude/Settings/SettingsText.h"
#include "Vude/Toolkit/ScrollArea.h"
#include "VudeUI/Tokens.h"
#include "VudeUI/qt/ContinuousCorners.h"
#include "VudeUI/qt/QtTokens.h"
#include "VudeUI/qt/SymbolCatalog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int searchHeight = 28;
constexpr int margin = 10;
constexpr int rowInset = 8;

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

} // namespace

/// The painted list of sections and rows.
class SettingsSidebar::List final : public QWidget {
public:
    explicit List(SettingsSidebar& sidebar) : QWidget(nullptr), m_sidebar(sidebar)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAccessibleName(QStringLiteral("Settings"));
        setEntries(entries());
    }

    void setEntries(std::vector<Entry> shown)
    {
        m_entries = std::move(shown);
        int height = 0;
        for (const Entry& entry : m_entries)
            height += entry.heading ? headingHeight : rowHeight;
        setFixedHeight(height + margin);
        m_hovered.reset();
        update();
    }

    const std::vector<Entry>& shown() const { return m_entries; }

    std::vector<SettingsPane> panes() const
    {
        std::vector<SettingsPane> shown;
        for (const Entry& entry : m_entries)
            if (!entry.heading)
                shown.push_back(entry.pane);
        return shown;
    }

    QRect rowRect(SettingsPane pane) const
    {
        int y = 0;
        for (const Entry& entry : m_entries) {
            const int height = entry.heading ? headingHeight : rowHeight;
            if (!entry.heading && entry.pane == pane)
                return QRect(0, y, width(), height);
            y += height;
        }
        return {};
    }

    std::optional<SettingsPane> paneAt(QPoint point) const
    {
        for (const auto pane : allCases<SettingsPane>())
            if (rowRect(pane).contains(point))
                return pane;
        return std::nullopt;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        int y = 0;
        for (const Entry& entry : m_entries) {
            if (entry.heading) {
                paintHeading(painter, QRect(0, y, width(), headingHeight), *entry.heading);
                y += headingHeight;
                continue;
            }
            paintRow(painter, QRect(0, y, width(), rowHeight), entry.pane);
            y += rowHeight;
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (const auto pane = paneAt(event->position().toPoint()))
            pick(*pane);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const auto hovered = paneAt(event->position().toPoint());
        if (hovered != m_hovered) {
            m_hovered = hovered;
            update();
        }
    }

    void leaveEvent(QEvent*) override
    {
        m_hovered.reset();
        update();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Among the panes listed; from a selection the search hides, to the first.
        const auto shown = panes();
        const auto at = std::size_t(std::find(shown.begin(), shown.end(), m_sidebar.m_selection) - shown.begin());
        const bool hidden = at == shown.size();
        if (event->key() == Qt::Key_Up && !hidden && at > 0) {
            pick(shown[at - 1]);
            return;
        }
        if (event->key() == Qt::Key_Down && (hidden ? !shown.empty() : at + 1 < shown.size())) {
            pick(hidden ? shown.front() : shown[at + 1]);
            return;
        }
        QWidget::keyPressEvent(event);
    }

public:
    void pick(SettingsPane pane)
    {
        if (pane == m_sidebar.m_selection)
            return;
        m_sidebar.setSelection(pane);
        emit m_sidebar.selected(pane);
    }

private:
    void paintHeading(QPainter& painter, const QRect& rect, SettingsSection section) const
    {
        painter.setFont(toQFont(Vude::FontToken{11, Vude::FontWeight::semibold}));
        painter.setPen(toQColor(Vude::Stone::x400));
        painter.drawText(rect.adjusted(rowInset + 8, 0, -rowInset, -4), Qt::AlignLeft | Qt::AlignBottom,
                         text(displayName(section)));
    }

    void paintRow(QPainter& painter, const QRect& rect, SettingsPane pane) const
    {
        const QRectF band = QRectF(rect).adjusted(rowInset, 1, -rowInset, -1);
        if (pane == m_sidebar.m_selection)
            painter.fillPath(continuousRoundedRect(band, 6), toQColor(Vude::Ink::x700));
        else if (pane == m_hovered)
            painter.fillPath(continuousRoundedRect(band, 6), toQColor(Vude::Ink::x800));
        const QRectF tile(band.left() + 8, rect.center().y() + 0.5 - tileSize / 2, tileSize, tileSize);
        painter.fillPath(continuousRoundedRect(tile, tileRadius), toQColor(Vude::color(tint(pane))));
        SymbolCatalog::draw(painter, tile, symbol(pane), toQColor(Vude::onColor(tint(pane))), tileSymbolSize);
        painter.setFont(toQFont(Vude::Type_::settingsRow));
        painter.setPen(toQColor(Vude::Stone::x100));
        const QRectF title(tile.right() + 8, rect.top(), band.right() - tile.right() - 16, rect.height());
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(::title(pane)), Qt::ElideRight, int(title.width())));
    }

    SettingsSidebar& m_sidebar;
    std::vector<Entry> m_entries;
    std::optional<SettingsPane> m_hovered;
};

std::vector<SettingsSidebar::Entry> SettingsSidebar::entries()
{
    const auto all = allCases<SettingsPane>();
    return entries(std::vector<SettingsPane>(all.begin(), all.end()));
}

std::vector<SettingsSidebar::Entry> SettingsSidebar::entries(const std::vector<SettingsPane>& panes)
{
    std::vector<Entry> shown;
    for (const auto heading : allCases<SettingsSection>()) {
        std::vector<Entry> rows;
        for (const auto pane : allCases<SettingsPane>())
            if (section(pane) == heading && std::find(panes.begin(), panes.end(), pane) != panes.end())
                rows.push_back({std::nullopt, pane});
        if (rows.empty())
            continue;
        if (!displayName(heading).empty())
            shown.push_back({heading, SettingsPane::general});
        shown.insert(shown.end(), rows.begin(), rows.end());
    }
    return shown;
}

std::vector<SettingsPane> SettingsSidebar::matching(const QString& search, const RowTitles& rowTitles)
{
    std::vector<SettingsPane> found;
    for (const Entry& entry : entries()) {
        if (entry.heading)
            continue;
        const QString paneTitle = text(title(entry.pane));
        if (SettingsSearch::matches(search, paneTitle, {}) ||
            (rowTitles && SettingsSearch::matches(search, paneTitle, rowTitles(entry.pane))))
            found.push_back(entry.pane);
    }
    return found;
}

SettingsSidebar::SettingsSidebar(SettingsPane selection, QWidget* parent) : QWidget(parent), m_selection(selection)
{
    setFixedWidth(sidebarWidth);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, toQColor(Vude::Ink::x900));
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, margin, 0, 0);
    layout->setSpacing(margin);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search settings"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedHeight(searchHeight);
    m_search->setFont(toQFont(Vude::Type_::settingsRow));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                           " border-radius: 6px; padding: 0 6px; }")
                                .arg(toQColor(Vude::Ink::x800).name(), toQColor(Vude::Stone::x100).name(),
                                     toQColor(Vude::Ink::x700).name()));
    QPalette field = m_search->palette();
    field.setColor(QPalette::PlaceholderText, toQColor(Vude::Stone::x400));
    m_search->setPalette(field);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(margin, 0, margin, 0);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);

    m_scroll = new ScrollArea(this);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    styleSettingsScrollBar(*m_scroll);
    m_list = new List(*this);
    m_scroll->setWidget(m_list);
    layout->addWidget(m_scroll, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this] { filter(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { pickFirst(); });
}

void SettingsSidebar::filter()
{
    m_list->setEntries(entries(matching(m_search->text(), m_rowTitles)));
}

void SettingsSidebar::pickFirst()
{
    const auto shown = m_list->panes();
    if (shown.empty())
        return;
    if (shown.front() != m_selection)
        m_list->pick(shown.front());
}

std::vector<SettingsPane> SettingsSidebar::shownPanes() const
{
    return m_list->panes();
}

void SettingsSidebar::setSelection(SettingsPane pane)
{
    m_selection = pane;
    const QRect row = m_list->rowRect(pane);
    m_scroll->ensureVisible(row.center().x(), row.center().y(), 0, rowHeight);
    m_list->update();
}

QString SettingsSidebar::search() const
{
    return m_search->text();
}

QRect SettingsSidebar::rowRect(SettingsPane pane) const
{
    const QRect row = m_list->rowRect(pane);
    return QRect(m_list->mapTo(this, row.topLeft()), row.size());
}

QStringList SettingsSidebar::headings() const
{
    QStringList shown;
    for (const Entry& entry : m_list->shown())
        if (entry.heading)
            shown << text(displayName(*entry.heading));
    return shown;
}
