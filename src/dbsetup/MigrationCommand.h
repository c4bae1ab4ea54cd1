#pragma once
class QWidget;

// 工具 → 迁移到办公室数据库: copies this seat's local database to the office server named in the database settings,
// after the operator agrees, and says what was copied or that nothing was.
namespace MigrationCommand {
void run(QWidget* parent);
}
