#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <memory>
#include <vector>

class TWSimulatorDevice;
class TWSimulatorOrganizer;

// The device table: one row per device of the organizer's list, in the list's
// order. The rows are the list as of the last reload, so that the table never
// sees the list change under it; a rescan shows once the table is reloaded.
class TWDataSourceDevices : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, ApplicationsColumn, RuntimeColumn, ColumnCount };

    static std::unique_ptr<TWDataSourceDevices> dataSourceForOrganizer(std::shared_ptr<TWSimulatorOrganizer> organizer);
    // "name", "applications", "runtime".
    static QString columnIdentifier(int column);

    explicit TWDataSourceDevices(std::shared_ptr<TWSimulatorOrganizer> organizer, QObject* parent = nullptr);

    const std::shared_ptr<TWSimulatorOrganizer>& organizer() const { return m_organizer; }
    void changeOrganizer(std::shared_ptr<TWSimulatorOrganizer> organizer);
    // Takes the organizer's current list.
    void reloadData();
    int heightOfRow(int row) const;
    // The row showing the device with that UID; -1 when none does.
    int rowForDeviceUID(const QString& deviceUID) const;
    // Posts kNotifyDeviceChanged; the table calls it when its selection changed.
    void tableViewSelectionDidChange();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<TWSimulatorDevice> deviceAtRow(int row) const;
    QString textForColumn(int column, const TWSimulatorDevice& device) const;

    std::shared_ptr<TWSimulatorOrganizer> m_organizer;
    std::shared_ptr<const std::vector<std::shared_ptr<TWSimulatorDevice>>> m_devices;
    QIcon m_iphoneImage;
    QIcon m_ipadImage;
};
