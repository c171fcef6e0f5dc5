#pragma once

// Runs a tag dialog's entry point with a scripted user: Edit fills the
// controls, and the answer is built as OK builds it (or Cancel).

#include "webtools/tagdialogs/tagform.h"

#include <gtest/gtest.h>

template <typename Form>
qint32 answer(qint32 (*Entry)(QObject *, const foundation::TGetAppData *,
                              foundation::TSetAppData *),
              const foundation::TGetAppData &Get, foundation::TSetAppData &Set,
              const std::function<void(Form &)> &Edit = {}, bool Ok = true)
{
    const webtools::TTagDialogRunner previous =
        webtools::SetTagDialogRunner([&](webtools::TTagForm &F) {
            auto *form = dynamic_cast<Form *>(&F);
            EXPECT_NE(form, nullptr);
            if (form && Edit)
                Edit(*form);
            return Ok;
        });
    const qint32 code = Entry(nullptr, &Get, &Set);
    webtools::SetTagDialogRunner(previous);
    return code;
}
