#pragma once
// One answer of the server storage, owned: cleared when its holder goes, so a throw between
// a statement and the end of its reading leaks nothing (internal to the engine).
#include <QString>
#include <cstdint>
#include <utility>

typedef struct pg_result PGresult;

namespace engine {

// A number as the server writes it ("2.5", "1e+20", "NaN", "-Infinity"), read alike under
// every locale; 0 for what is none.
double PgDouble(const char* text, int length);

class PgRes {
public:
    PgRes() = default;
    explicit PgRes(PGresult* r) : R(r) {}
    PgRes(PgRes&& o) noexcept : R(std::exchange(o.R, nullptr)) {}
    PgRes& operator=(PgRes&& o) noexcept
    {
        if (this != &o)
            Reset(std::exchange(o.R, nullptr));
        return *this;
    }
    PgRes(const PgRes&) = delete;
    PgRes& operator=(const PgRes&) = delete;
    ~PgRes() { Reset(); }

    PGresult* Get() const { return R; }
    explicit operator bool() const { return R != nullptr; }
    void Reset(PGresult* r = nullptr);
    // The answer handed over: no longer cleared here.
    PGresult* Take() { return std::exchange(R, nullptr); }

    // Statement's status is PGRES_COMMAND_OK or PGRES_TUPLES_OK.
    bool Ok() const;
    int Rows() const;
    QString Text(int row, int col) const;
    int64_t Int(int row, int col) const;
    bool Null(int row, int col) const;
    // Rows the statement changed (PQcmdTuples), 0 when it names none.
    int64_t Changed() const;

private:
    PGresult* R = nullptr;
};

} // namespace engine
