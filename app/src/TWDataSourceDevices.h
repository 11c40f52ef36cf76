#pragma once

#include "TWDataSourceTable.h"

#include <QIcon>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TWSimulatorDevice;
class TWSimulatorOrganizer;

// The device table: one row per device of the organizer's list, in the list's
// order. The rows are the list as of the last reload, so that the table never
// sees the list change under it; a rescan shows once the table is reloaded,
// which changes only the rows of devices that came, went, moved or look
// different (a device is known again by its set and UDID).
// A row's search key holds the device's name, UDID, type, runtime, set and
// state and the names (display name and bundle name) and identifiers of its
// applications, so a filter for an application keeps the devices that have it.
// A booted device's state is drawn in bold.
class TWDataSourceDevices : public TWDataSourceTable {
    Q_OBJECT

public:
    // The columns, as the table and the window address them.
    enum Column { NameColumn, ApplicationsColumn, RuntimeColumn, SetColumn, StateColumn, ColumnCount };

    static std::unique_ptr<TWDataSourceDevices> dataSourceForOrganizer(std::shared_ptr<TWSimulatorOrganizer> organizer);
    // The device's own fields in a search key: name, UDID, type, runtime, set, state.
    static QStringList searchFields(const TWSimulatorDevice& device);
    // The title of a device set's name: "Devices", "Previews" or "Tests".
    static QString titleOfDeviceSet(const QString& name);

    explicit TWDataSourceDevices(std::shared_ptr<TWSimulatorOrganizer> organizer, QObject* parent = nullptr);

    const std::shared_ptr<TWSimulatorOrganizer>& organizer() const { return m_organizer; }
    void changeOrganizer(std::shared_ptr<TWSimulatorOrganizer> organizer);
    // Takes the organizer's current list, row by row.
    void reloadData();
    int heightOfRow(int row) const;
    // The row showing the device with that UID; -1 when none does.
    int rowForDeviceUID(const QString& deviceUID) const;
    // Posts kNotifyDeviceChanged; the table calls it when its selection changed.
    void tableViewSelectionDidChange();
    // The device the row shows, from the list the table was drawn from; null beyond it.
    std::shared_ptr<TWSimulatorDevice> deviceAtRow(int row) const;
    std::optional<QString> folderAtRow(int row) const override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        // Implicit, so that a list of devices fills rows.
        Row(std::shared_ptr<TWSimulatorDevice> device)
            : object(std::move(device))
        {
        }
        std::shared_ptr<TWSimulatorDevice> object;
        // Built on first use, with the keys of every other row that lacks one.
        mutable std::optional<QString> searchKey;
    };

    static QString keyOf(const TWSimulatorDevice& device);
    bool looksSame(const TWSimulatorDevice& shown, const TWSimulatorDevice& rescanned) const;
    QString textForColumn(int column, const TWSimulatorDevice& device) const;
    // A watch, TV and vision device by its platform, else an iPhone or iPad by its name.
    const QIcon& imageOfDevice(const TWSimulatorDevice& device) const;
    const QString& searchKeyAtRow(int row) const;
    static QString searchKeyOfDevice(const TWSimulatorDevice& device);

    std::shared_ptr<TWSimulatorOrganizer> m_organizer;
    // The list the rows were last taken from, which holds the last reference to a replaced device.
    std::shared_ptr<const std::vector<std::shared_ptr<TWSimulatorDevice>>> m_devices;
    std::vector<Row> m_rows;
    QIcon m_iphoneImage;
    QIcon m_ipadImage;
    QIcon m_watchImage;
    QIcon m_tvImage;
    QIcon m_visionImage;
};
