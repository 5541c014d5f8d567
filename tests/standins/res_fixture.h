// A test fixture per language of the staged program folder, with that language's library loaded
// the way the viewer loads it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "res_support.h"

namespace restest {

class LanguageTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        std::vector<Language> langs = Languages();
        ASSERT_GE(static_cast<int>(langs.size()), GetParam())
            << "language.ini in " << Narrow(StageDir());
        m_lang = langs[static_cast<size_t>(GetParam() - 1)];
        m_module.reset(new Module(LoadLanguageLibrary(m_lang)));
        ASSERT_NE(nullptr, m_module->get()) << Narrow(m_lang.folder);
    }
    HMODULE res() const { return m_module->get(); }
    std::wstring Str(UINT id) const { return LoadResString(res(), id); }

    Language m_lang;
    std::unique_ptr<Module> m_module;
};

// The three languages of the stand-in folder, by section index.
#define RES_INSTANTIATE_LANGUAGES(Suite)                                         \
    INSTANTIATE_TEST_SUITE_P(AllLanguages, Suite, ::testing::Values(1, 2, 3),    \
                             [](const ::testing::TestParamInfo<int>& info) {     \
                                 return "Language" + std::to_string(info.param); \
                             })

}  // namespace restest
