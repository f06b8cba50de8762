// The driver's floor for the open benchmark: one connection, one query, every row fetched through
// bound columns (two numbers, the text as the driver's UTF-8 or as UTF-16, a number) and nothing
// done with them. Usage: zd_bench_odbc_floor <connection string> <query> [char|wchar]; prints the rows.
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const bool wide = argc > 3 && std::strcmp(argv[3], "wchar") == 0;
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(argv[1]), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT)))
        return 1;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLINTEGER id = 0, section = 0, number = 0;
    char text[1024];
    SQLLEN lengths[4];
    SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &lengths[0]);
    SQLBindCol(stmt, 2, SQL_C_SLONG, &section, 0, &lengths[1]);
    SQLBindCol(stmt, 3, wide ? SQL_C_WCHAR : SQL_C_CHAR, text, sizeof(text), &lengths[2]);
    SQLBindCol(stmt, 4, SQL_C_SLONG, &number, 0, &lengths[3]);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(argv[2]), SQL_NTS)))
        return 1;
    long rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt)))
        ++rows;
    std::printf("%ld\n", rows);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}
