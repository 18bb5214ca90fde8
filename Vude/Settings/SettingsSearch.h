#pragma once
// What the sidebar's search looks at: a pane's title and the titles of the
// rows it shows (the texts in the row font, and the labels of its sliders
// and pickers), compared ignoring case.

#include <QString>
#include <QStringList>

class QWidget;

namespace SettingsSearch {

/// The titles of the rows, sliders and pickers inside `pane`.
QStringList rowTitles(const QWidget& pane);

/// Whether `text`, without surrounding spaces, is empty or is found, ignoring
/// case, in `title` or in one of `rowTitles`.
bool matches(const QString& text, const QString& title, const QStringList& rowTitles);

} // namespace SettingsSearch
