// Menu items that show a mark only while checked. The styles draw an empty check box beside a
// checkable item that is not checked; the "ON"/"OFF" pair reads better with a mark beside the
// one in force and nothing beside the other.
#pragma once

class QMenu;

// Gives `menu` a style of its own that draws no check box for unchecked items; the items keep
// their place, so the texts of checked and unchecked items stay aligned.
void markOnlyCheckedItems(QMenu *menu);
