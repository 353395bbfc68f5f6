#pragma once
// The parts list against the document: one row per part, each row selected
// exactly when its part is.
#include <gtest/gtest.h>

#include <QListWidget>
#include <string>

#include "app/lists/ListLogic.h"
#include "app/lists/PartsListDialog.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"

inline void ExpectRowsFollowFlags(CPartsListDialog& parts, const PMdoc& d, const std::string& when) {
    SCOPED_TRACE(when);
    const QListWidget& list = *parts.list();
    ASSERT_EQ(list.count(), static_cast<int>(d.development->parts.size()));
    int selected = 0;
    for (int i = 0; i < list.count(); ++i) {
        const TKpart* p = lists::FindPart(d, parts.PartAt(i));
        ASSERT_NE(p, nullptr) << "row " << i;
        EXPECT_EQ(list.item(i)->isSelected(), p->selected != 0) << "row " << i;
        selected += p->selected != 0;
    }
    EXPECT_EQ(static_cast<int>(list.selectedItems().size()), selected);
}
