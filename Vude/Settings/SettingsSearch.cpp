#include "Vude/Settings/SettingsSearch.h"

#include "Vude/Settings/PreviewPicker.h"
#include "Vude/Settings/SettingsPicker.h"
#include "Vude/Settings/SettingsText.h"
#include "Vude/Settings/ValueSlider.h"
#include "VudeUI/qt/QtTokens.h"

#include <QWidget>

#include <algorithm>

namespace {

template <typename Labelled>
void appendLabel(const QWidget& widget, QStringList& titles)
{
    if (const auto* labelled = qobject_cast<const Labelled*>(&widget))
        titles.push_back(labelled->label());
}

} // namespace

namespace SettingsSearch {

QStringList rowTitles(const QWidget& pane)
{
    QStringList titles;
    // A row's title is the text in the row font, whatever kind of row holds
    // it (a switch's, a widget's, a pipeline's); footnotes, notes and section
    // titles are set in other fonts.
    const QFont rowFont = toQFont(Vude::Type_::settingsRow);
    for (const QWidget* child : pane.findChildren<QWidget*>()) {
        if (const auto* text = qobject_cast<const SettingsText*>(child); text && text->font() == rowFont)
            titles.push_back(text->text());
        appendLabel<ValueSlider>(*child, titles);
        appendLabel<PreviewPicker>(*child, titles);
        appendLabel<SettingsPicker>(*child, titles);
    }
    titles.removeAll(QString());
    return titles;
}

bool matches(const QString& text, const QString& title, const QStringList& rowTitles)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty() || title.contains(wanted, Qt::CaseInsensitive))
        return true;
    return std::any_of(rowTitles.begin(), rowTitles.end(),
                       [&wanted](const QString& row) { return row.contains(wanted, Qt::CaseInsensitive); });
}

} // namespace SettingsSearch
