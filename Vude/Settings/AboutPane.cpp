#include "Vude/Settings/AboutPane.h"

#include "Vude/Settings/PaneControls.h"
#include "Vude/Settings/SettingsCard.h"
#include "Vude/Settings/SettingsRow.h"
#include "Vude/Settings/SettingsText.h"
#include "Vude/Toolkit/HandedClosure.h"
#include "VudeKit/LinuxTexts.h"
#include "VudeUI/qt/QtTokens.h"

#include <QLabel>
#include <QVBoxLayout>

AboutPane::AboutPane(const SettingsEnvironment& environment, QWidget* parent)
    : SettingsPaneView(SettingsPane::about, parent), m_environment(environment)
{
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addStretch(1);
}

void AboutPane::bind(const SettingsPaneInputs& inputs)
{
    const auto& about = std::get<AboutPaneInputs>(inputs);
    const bool changed = !m_content || about.rows != m_inputs.rows || bool(about.openHelp) != bool(m_inputs.openHelp);
    m_inputs = about;
    if (changed)
        build();
}

void AboutPane::build()
{
    if (m_content) {
        // Leaves from the event loop: the request may have come from inside it.
        m_stack->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    column->addWidget(SettingsText::sectionTitle(QString::fromUtf8(appName)));
    auto* card = new SettingsCard;
    for (const auto& [name, value] : m_inputs.rows) {
        auto* shown = new QLabel(qt(value));
        shown->setObjectName(qt(name));
        shown->setFont(toQFont(Vude::Type_::numeric));
        shown->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(toQColor(Vude::Stone::x200).name()));
        shown->setTextFormat(Qt::PlainText);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        card->addRow(new SettingsRow(qt(name), shown));
    }
    if (m_inputs.openHelp) {
        m_helpLink = PaneControls::textButton(m_environment.view, qt(LinuxTexts::openHelp.shown),
                                              Vude::Type_::settingsRow, Vude::Accent::x500);
        connect(m_helpLink, &QAbstractButton::clicked, this, [this] { callHanded(m_inputs.openHelp); });
        card->addRow(new SettingsRow(QStringLiteral("Help"), m_helpLink));
    } else {
        m_helpLink = nullptr;
    }
    column->addWidget(card);
    m_stack->insertWidget(0, m_content);
}

QLabel* AboutPane::valueNamed(const QString& name) const
{
    if (!m_content)
        return nullptr;
    for (auto* row : m_content->findChildren<SettingsRow*>())
        if (row->label() == name)
            return qobject_cast<QLabel*>(row->control());
    return nullptr;
}
