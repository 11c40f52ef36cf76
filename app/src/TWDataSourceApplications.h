#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <memory>
#include <optional>
#include <vector>

class TWSimulatorDevice;

// The application table: one row per application of the device it holds, in
// the device's order. It keeps that device object until a device with another
// identifier is handed to it, so a rescan alone does not change its rows.
class TWDataSourceApplications : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, FilesColumn, ColumnCount };

    static std::unique_ptr<TWDataSourceApplications> dataSourceForDevice(std::shared_ptr<TWSimulatorDevice> device);
    // "name", "files".
    static QString columnIdentifier(int column);

    explicit TWDataSourceApplications(std::shared_ptr<TWSimulatorDevice> device, QObject* parent = nullptr);

    const std::shared_ptr<TWSimulatorDevice>& device() const { return m_device; }
    // Whether a device is held and has the same identifier as the given one.
    bool isSameDevice(const std::shared_ptr<TWSimulatorDevice>& device) const;
    // Holds the device unless it is the same device; posts nothing.
    void changeDevice(std::shared_ptr<TWSimulatorDevice> device);
    void reloadData();
    int heightOfRow(int row) const;
    // Posts kNotifyApplicationChanged; the table calls it when its selection changed.
    void tableViewSelectionDidChange();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString textForColumn(int column, std::size_t row) const;
    QVariant imageAtRow(std::size_t row) const;

    std::shared_ptr<TWSimulatorDevice> m_device;
    // Icons are read from the bundles on disk, each once for as long as the same device is held.
    mutable std::vector<std::optional<QIcon>> m_icons;
};
