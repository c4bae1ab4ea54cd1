#include "groups/GroupRequired.h"

#include "common/Prompt.h"

namespace GroupRequired {

bool check(QWidget* owner, SelectedGroup& group) {
    if (group.index() >= 0 && !group.value().isEmpty()) return true;
    if (Prompt::question(owner, QStringLiteral("请先选择分组。乘客资料属于某个分组，分组在 操作 → 分组管理 "
                                               "（工具栏上的\"分组管理\"）中新建或导入。\n是否现在打开分组管理？")))
        group.openAdmin();
    return false;
}

} // namespace GroupRequired
