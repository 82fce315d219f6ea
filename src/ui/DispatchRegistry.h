#pragma once

#include "platform/ui/Dialog.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;
class CMainFrame;

// The mode members a navigation item or a menu command sets on its dialog after construction and
// before the modal run. An unset member keeps the dialog's constructor value.
struct DialogMembers
{
    std::optional<QString> strDocType;
    std::optional<int> nMode;
    std::optional<QString> strTable;
    std::optional<QString> strTitle;
    std::optional<QString> strFilter;
    std::optional<QString> strCompanyName; // 公司信息: goes in, and comes back after IDOK

    bool operator==(const DialogMembers& o) const
    {
        return strDocType == o.strDocType && nMode == o.nMode && strTable == o.strTable &&
               strTitle == o.strTitle && strFilter == o.strFilter &&
               strCompanyName == o.strCompanyName;
    }
};

// Constructs the dialog with the parent, sets the members, runs it modally and returns its
// result; members the dialog hands back (the company name) are written back into `members`.
using DialogFactory = std::function<int(QWidget* parent, DialogMembers& members)>;

// Each subsystem registers its dialogs by class name when its start-up registration runs:
//     RegisterDialog(u"CSalesDlg"_s, MakeDialogFactory<CSalesDlg>());
void RegisterDialog(const QString& className, DialogFactory factory);
void UnregisterDialog(const QString& className);
bool IsDialogRegistered(const QString& className);
// The class names registered so far, sorted.
QStringList RegisteredDialogs();
// Runs a registered dialog; a class nobody registered opens nothing and gives 0.
int RunRegisteredDialog(const QString& className, QWidget* parent, DialogMembers& members);

// Commands that are not dialogs of their own: the maintenance commands of the main window
// (OnDataBackup, OnDataRestore, OnDataClear, OnDataCompact) and the application's
// (CMervantaApp::OnNetworkSettings, CMervantaApp::OnAppAbout). An unregistered one does nothing.
using FrameCommand = std::function<void(CMainFrame* frame)>;
void RegisterCommand(const QString& name, FrameCommand command);
void UnregisterCommand(const QString& name);
bool IsCommandRegistered(const QString& name);
bool RunRegisteredCommand(const QString& name, CMainFrame* frame);

// The screen rectangle a business dialog takes when it opens: the main view pane, extended
// 3 pixels upward. Empty when there is no main window.
QRect MainViewPlacement();
// Puts a dialog there (does nothing without a main window).
void PlaceOverMainView(QWidget* dialog);
// The main window tells where its view pane is.
void SetMainViewPlacement(std::function<QRect()> provider);

namespace dispatch_detail {
template <class T, class = void> struct HasDocType : std::false_type {};
template <class T>
struct HasDocType<T, std::void_t<decltype(std::declval<T&>().m_strDocType)>> : std::true_type {};
template <class T, class = void> struct HasMode : std::false_type {};
template <class T>
struct HasMode<T, std::void_t<decltype(std::declval<T&>().m_nMode)>> : std::true_type {};
template <class T, class = void> struct HasTable : std::false_type {};
template <class T>
struct HasTable<T, std::void_t<decltype(std::declval<T&>().m_strTable)>> : std::true_type {};
template <class T, class = void> struct HasTitle : std::false_type {};
template <class T>
struct HasTitle<T, std::void_t<decltype(std::declval<T&>().m_strTitle)>> : std::true_type {};
template <class T, class = void> struct HasFilter : std::false_type {};
template <class T>
struct HasFilter<T, std::void_t<decltype(std::declval<T&>().m_strFilter)>> : std::true_type {};
template <class T, class = void> struct HasCompanyName : std::false_type {};
template <class T>
struct HasCompanyName<T, std::void_t<decltype(std::declval<T&>().m_strCompanyName)>>
    : std::true_type {};
} // namespace dispatch_detail

// The factory of a dialog class T constructed as T(QWidget* parent) and run with DoModal().
template <class T> DialogFactory MakeDialogFactory()
{
    return [](QWidget* parent, DialogMembers& m) {
        using namespace dispatch_detail;
        T dlg(parent);
        if constexpr (HasDocType<T>::value) {
            if (m.strDocType)
                dlg.m_strDocType = *m.strDocType;
        }
        if constexpr (HasMode<T>::value) {
            if (m.nMode)
                dlg.m_nMode = *m.nMode;
        }
        if constexpr (HasTable<T>::value) {
            if (m.strTable)
                dlg.m_strTable = *m.strTable;
        }
        if constexpr (HasTitle<T>::value) {
            if (m.strTitle)
                dlg.m_strTitle = *m.strTitle;
        }
        if constexpr (HasFilter<T>::value) {
            if (m.strFilter)
                dlg.m_strFilter = *m.strFilter;
        }
        if constexpr (HasCompanyName<T>::value) {
            if (m.strCompanyName)
                dlg.m_strCompanyName = *m.strCompanyName;
        }
        if constexpr (std::is_base_of_v<ui::Dialog, T>) {
            // Placed after its initialisation, as the dialogs did at the end of theirs: a
            // resizable dialog then lays its controls out for the view's size.
            if (parent) {
                dlg.initDialog();
                if (!dlg.isEnded())
                    PlaceOverMainView(&dlg);
            }
        } else if constexpr (std::is_base_of_v<QWidget, T>) {
            if (parent)
                PlaceOverMainView(&dlg);
        }
        const int result = dlg.DoModal();
        if constexpr (HasCompanyName<T>::value)
            m.strCompanyName = dlg.m_strCompanyName;
        return result;
    };
}
