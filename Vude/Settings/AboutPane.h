#pragma once
// The About pane: which app this is (its name over the diagnostics' Version,
// Build and System rows, each value selectable so it can be copied into a
// report) and a link that opens the help page. Without a help page the link
// is left out rather than shown doing nothing.

#include "Vude/Settings/SettingsPaneView.h"

#include <QPointer>

class PlainButton;
class QLabel;
class QVBoxLayout;

class AboutPane final : public SettingsPaneView {
    Q_OBJECT
public:
    static constexpr const char* appName = "Vude";

    explicit AboutPane(const SettingsEnvironment& environment, QWidget* parent = nullptr);

    void bind(const SettingsPaneInputs& inputs) override;

    /// The value shown in the row named `name`; none without such a row.
    QLabel* valueNamed(const QString& name) const;
    /// None while the app has no help page.
    PlainButton* helpLink() const { return m_helpLink; }

private:
    void build();

    const SettingsEnvironment& m_environment;
    AboutPaneInputs m_inputs;
    QVBoxLayout* m_stack = nullptr;
    QWidget* m_content = nullptr;
    QPointer<PlainButton> m_helpLink;
};
