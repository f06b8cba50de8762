// The sample dictionary in the run's database (a SQLite file in the test's folder, or a table
// prefix of its own on the PostgreSQL test server), opened with a cached driver as the editor
// opens it (no entry read yet) and made the current document, its entries checked out through
// the driver with automatic check-out.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Shared/options/options.h"
#include "editor/database/cached.h"
#include "editor/database/odbc.h"
#include "quendle/model/checkout.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/Shared/database/dbtestenv.h"

namespace zdtest
{
template <class Driver = zcCached>
class SampleInDatabase
{
public:
    /// Puts the sample into the database and opens it; false with `error` when it cannot (a
    /// PostgreSQL server that does not start sets `skip`: the caller skips the test).
    bool Open(bool postgres, const std::filesystem::path& dir, const std::wstring& tag, std::string& error, bool& skip)
    {
        skip = false;
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        zGetOptions()->SetString(L"/ODBC", L"CachePath", L"");
        if (postgres) {
            std::map<std::string, std::string> env;
            if (!PgServer(env, error)) {
                skip = true;
                error = "PostgreSQL test server could not start: " + error;
                return false;
            }
            sDatasource = L"zdpg|" + tag + std::to_wstring(getpid()) + L"_";
        } else {
            sDatasource = zFromUTF8((dir / "dict.sqlite").string()) + L"|zd_";
        }
        const std::filesystem::path copy = dir / "sample.zddict";
        std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
        zcZedraFile io;
        io.AttachDoc(&whole);
        if (io.OpenDatasource(zFromUTF8(copy.string())) < 0) {
            error = "the sample could not be opened";
            return false;
        }
        int progress = 0;
        std::wstring status;
        while (io.LoadDictionary(progress, status) > 0) {
        }
        io.DetachDoc();
        zcODBC writer;
        writer.SetDoc(&whole);
        whole.GetUserManager()->SetHashIterations(1000);
        if (writer.SaveAs(sDatasource) != 1) {
            error = "the sample could not be written to the database";
            return false;
        }
        driver.AttachDoc(&doc);
        driver.SetAuthCredentials(L"Admin", L"Vortu");
        if (driver.OpenDatasource(sDatasource) != 1) {
            error = "the database could not be opened";
            return false;
        }
        int rc = 0;
        while ((rc = driver.LoadDictionary(progress, status)) > 0) {
        }
        if (rc != 0) {
            error = "the database could not be loaded";
            return false;
        }
        zApp()->AppSetDoc(&doc);
        zApp()->AppSetIO(&driver);
        checkout = std::make_unique<zcCheckoutControllerIO>(&doc, &driver);
        checkout->SetAutoCheckout(true);
        g_CheckoutControllers.Set(&doc, checkout.get());
        return true;
    }
    void Close()
    {
        g_CheckoutControllers.Remove(&doc);
        zApp()->AppSetIO(nullptr);
        zApp()->AppSetDoc(nullptr);
        driver.DetachDoc();
    }

    std::wstring sDatasource;
    zcDocument whole;  ///< the sample read whole from its file
    zcDocument doc;    ///< the editor's document, held by the driver
    Driver driver;
    std::unique_ptr<zcCheckoutControllerIO> checkout;
};
} // namespace zdtest
