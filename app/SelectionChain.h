#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTableView;
class TWDataSourceApplications;
class TWDataSourceDevices;
class TWDataSourceDownloads;
class TWDataSourceFilter;
class TWDataSourceTable;
class TWSimulatorAppGroup;
class TWSimulatorApplication;
class TWSimulatorDataContainer;
class TWSimulatorDevice;
class TWSimulatorOrganizer;

// What the window shows as chosen, and the three chained tables it is chosen in.
//
// The choice is kept as identifiers (device UID, application identifier, app
// group identifier) and resolved against the organizer's current inventory on
// every use, so a rescan that replaces every model object keeps it. A row of a
// table becomes an object only through the model that drew it (through the
// filter in front of the device and application tables). The chain owns the
// three table models and the two filters; the tables announce a selection the
// user made through their models' notifications, never one the chain makes.
class SelectionChain {
    Q_DECLARE_TR_FUNCTIONS(SelectionChain)

public:
    // Any table may be absent (the preferences window has none).
    SelectionChain(QTableView* deviceTable, QTableView* applicationTable, QTableView* downloadTable);
    ~SelectionChain();
    SelectionChain(const SelectionChain&) = delete;
    SelectionChain& operator=(const SelectionChain&) = delete;

    TWDataSourceDevices* dataSourceDevices() const { return m_dataSourceDevices.get(); }
    TWDataSourceApplications* dataSourceApplications() const { return m_dataSourceApplications.get(); }
    TWDataSourceDownloads* dataSourceDownload() const { return m_dataSourceDownload.get(); }

    const std::shared_ptr<TWSimulatorOrganizer>& organizer() const { return m_organizer; }
    // The organizer whose inventory the choice is resolved in; the device table shows its list.
    void setOrganizer(std::shared_ptr<TWSimulatorOrganizer> organizer);

    const std::optional<QString>& selectedDeviceUID() const { return m_selectedDeviceUID; }
    const std::optional<QString>& selectedApplicationIdentifier() const { return m_selectedApplicationIdentifier; }
    std::shared_ptr<TWSimulatorDevice> selectedDevice() const;
    std::shared_ptr<TWSimulatorApplication> selectedApplication() const;
    std::shared_ptr<TWSimulatorDataContainer> selectedDataContainer() const;
    std::shared_ptr<TWSimulatorDataContainer> selectedDownloadDataContainer() const;
    // The group last chosen when the selected application has it, otherwise its first; none without groups.
    std::shared_ptr<const TWSimulatorAppGroup> selectedAppGroup() const;
    void chooseAppGroup(const QString& identifier);

    // Takes the device of the device table's selected row; true when the application table now shows
    // another device (and must be reloaded).
    bool takeDeviceSelection();
    // Takes the application of the application table's selected row and shows its packages.
    void takeApplicationSelection();

    // Brings the device table to the latest scan, changing only the rows that changed (the table
    // keeps its selection, current row and scroll position), and selects the chosen row again where
    // it is shown; a chosen row the filter now hides is chosen no more.
    void reloadDevices();
    // The same for the application table, moved to the latest scan's copy of its device.
    void reloadApplications();
    // Shows the packages of the chosen application anew; the selected package row stays while it exists.
    void reloadDownloads();
    // Once an application was chosen, the download table shows its packages as the latest scan found
    // them, changing only the rows that changed.
    void followRescannedDownloads();

    // The filter of the device and application tables.
    QString filterText() const;
    // Applies the filter; false when it did not change. A chosen row the filter hides is chosen no
    // more (for a device, with its application and packages), and that is announced as the
    // table's selection change.
    bool setFilterText(const QString& text);
    // "2 of 3 devices · 1 of 2 applications" while a filter narrows the tables, else empty.
    QString filterCountText() const;

    // The model behind one of the three tables; null for another table.
    const TWDataSourceTable* dataSourceOf(const QTableView* table) const;
    // The row of the table's model behind a row the table shows; -1 when there is none.
    static int modelRow(const QTableView* table, int row);

private:
    void connectSelection(QTableView* table, std::function<void()> selectionDidChange);
    int modelRowOfChosenDevice() const;
    int modelRowOfChosenApplication() const;
    void dropChoicesTheFilterHides();
    void reselectFilteredRows();
    // Selects a row, or nothing for -1, without announcing it: the stored choice already says what it shows.
    void selectRowQuietly(QTableView* table, int row);
    static int selectedModelRow(const QTableView* table);

    QPointer<QTableView> m_deviceTable;
    QPointer<QTableView> m_applicationTable;
    QPointer<QTableView> m_downloadTable;
    std::unique_ptr<TWDataSourceDevices> m_dataSourceDevices;
    std::unique_ptr<TWDataSourceApplications> m_dataSourceApplications;
    std::unique_ptr<TWDataSourceDownloads> m_dataSourceDownload;
    std::unique_ptr<TWDataSourceFilter> m_deviceFilter;
    std::unique_ptr<TWDataSourceFilter> m_applicationFilter;
    std::shared_ptr<TWSimulatorOrganizer> m_organizer;

    std::optional<QString> m_selectedDeviceUID;
    std::optional<QString> m_selectedApplicationIdentifier;
    std::optional<QString> m_selectedAppGroupIdentifier;

    QList<QMetaObject::Connection> m_selectionConnections;
    bool m_selectingQuietly = false;
};
