#pragma once
// The Connectivity pane: the Bluetooth device pill's switch and duration,
// its low-battery warning with the threshold, and a note on where device
// batteries come from. Without Bluetooth access a permission card comes
// first and the header and warning cards are dimmed and inert; only a
// granted state hides the card. An Allow that does not take says under the
// card what is in the way (no BlueZ, no adapter, a radio switched off).
// Built afresh when the permission it was given changes.

#include "Vude/Settings/ActivityPane.h"

class ActivityHeaderCard;
class QVBoxLayout;
class PermissionNeededCard;
class SettingsCard;
class SettingsText;

class ConnectivityPane final : public ActivityPane {
    Q_OBJECT
public:
    ConnectivityPane(const SettingsEnvironment& environment, QWidget* parent = nullptr);

    void bind(const SettingsPaneInputs& inputs) override;

    /// None once access is granted.
    PermissionNeededCard* permissionCard() const { return m_permissionCard; }
    /// Under the card: why the last Allow did not take; none until one did
    /// not, and again each time the pane is built.
    SettingsText* whyNotGrantedText() const { return m_whyNotGranted; }
    ActivityHeaderCard* headerCard() const { return m_header; }
    SettingsCard* warningCard() const { return m_warningCard; }
    SettingsSwitch* warnLowSwitch() const { return m_warnLow; }
    ValueSlider* thresholdSlider() const { return m_threshold; }
    SettingsText* note() const { return m_note; }

protected:
    void build(QVBoxLayout& stack, SettingsBindings& bindings) override;

private:
    /// Says, from a look at the stack, what is in the way.
    void sayWhyNotGranted();

    ConnectivityPaneInputs m_inputs;
    PermissionNeededCard* m_permissionCard = nullptr;
    SettingsText* m_whyNotGranted = nullptr;
    QVBoxLayout* m_stack = nullptr;
    ActivityHeaderCard* m_header = nullptr;
    SettingsCard* m_warningCard = nullptr;
    SettingsSwitch* m_warnLow = nullptr;
    ValueSlider* m_threshold = nullptr;
    SettingsText* m_note = nullptr;
};
