#pragma once

#include "TWDataSourceTable.h"

#include <QIcon>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TWSimulatorApplication;
class TWSimulatorDevice;

// The application table: one row per application of the device it holds, in
// the device's order. A selection of the same device keeps the held object;
// after a rescan the window hands it the rescanned copy of that device
// (followRescan), so the rows, names and icons are the new scan's and nothing
// of the old one survives a refresh; only the rows of applications that came,
// went, moved or look different change (an application is known again by its
// bundle identifier). A row's search key holds the application's name and bundle
// identifier and its device's own fields, so a filter for a device shows all
// of that device's applications.
class TWDataSourceApplications : public TWDataSourceTable {
    Q_OBJECT

public:
    // The columns, as the table and the window address them.
    enum Column { NameColumn, FilesColumn, ColumnCount };

    static std::unique_ptr<TWDataSourceApplications> dataSourceForDevice(std::shared_ptr<TWSimulatorDevice> device);

    explicit TWDataSourceApplications(std::shared_ptr<TWSimulatorDevice> device, QObject* parent = nullptr);

    const std::shared_ptr<TWSimulatorDevice>& device() const { return m_device; }
    // Whether a device is held and has the same identifier as the given one.
    bool isSameDevice(const std::shared_ptr<TWSimulatorDevice>& device) const;
    // Holds the device unless it is the same device, all rows anew; posts nothing.
    void changeDevice(std::shared_ptr<TWSimulatorDevice> device);
    // Holds the rescanned copy of the held device (null when the rescan no longer has it), row by
    // row; posts nothing.
    void followRescan(std::shared_ptr<TWSimulatorDevice> rescanned);
    int heightOfRow(int row) const;
    // Posts kNotifyApplicationChanged; the table calls it when its selection changed.
    void tableViewSelectionDidChange();
    // The application the row shows, of the device this table holds; null beyond it.
    std::shared_ptr<TWSimulatorApplication> applicationAtRow(int row) const;
    // The row showing the application with that bundle identifier; -1 when none does.
    int rowForApplicationIdentifier(const QString& identifier) const;
    // The bundle directory.
    std::optional<QString> folderAtRow(int row) const override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        // Implicit, so that a list of applications fills rows.
        Row(std::shared_ptr<TWSimulatorApplication> application)
            : object(std::move(application))
        {
        }
        std::shared_ptr<TWSimulatorApplication> object;
        // The icon as the table shows it, made on first use.
        mutable std::optional<QIcon> icon;
    };

    static std::vector<std::shared_ptr<TWSimulatorApplication>> applicationsOf(const std::shared_ptr<TWSimulatorDevice>& device);
    static bool looksSame(const TWSimulatorApplication& shown, const TWSimulatorApplication& rescanned);
    static QString textForColumn(int column, const TWSimulatorApplication& application);
    QVariant imageAtRow(std::size_t row) const;
    QString searchKeyAtRow(std::size_t row) const;

    std::shared_ptr<TWSimulatorDevice> m_device;
    std::vector<Row> m_rows;
};
