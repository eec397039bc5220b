// The Qt driver binds to the client entry points the program defines, not to
// the client library's: each program takes them in and exports them, or a
// transaction waits on a lock without limit and a prepared statement fails
// after a commit.

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

void partOfThisProgram() {}

TEST(ClientEntryPoints, TheProgramHoldsAndExportsEachOfItsOwn)
{
    Dl_info program{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&partOfThisProgram), &program), 0);
    for (const char* name : {"isc_start_transaction", "isc_dsql_free_statement", "isc_commit_transaction",
                             "isc_rollback_transaction", "isc_dsql_execute", "isc_dsql_execute2",
                             "isc_create_blob2", "isc_open_blob2"}) {
        SCOPED_TRACE(name);
        // What a plugin that asks for the name by itself is given.
        void* bound = dlsym(RTLD_DEFAULT, name);
        ASSERT_NE(bound, nullptr);
        Dl_info found{};
        ASSERT_NE(dladdr(bound, &found), 0);
        EXPECT_EQ(found.dli_fbase, program.dli_fbase) << "bound in " << found.dli_fname;
    }
}

} // namespace
