# Starts a throw-away PostgreSQL server for the tests labelled "pg" (source this file).
#
# Initialises a cluster in a temporary folder, starts it on a free port of 127.0.0.1 only,
# creates role "erp" (the program's default database password; its temporary files bounded as
# README advises), the query tool's reader role "erp_reader" with the bounds of memory and
# temporary files README requires, a role "erp_shop" with a password of its own (the tests of a
# shop that set its own password) and database "erp"
# (UTF8, with the locales README requires, on a cluster made with the C locale), where
# set_config() is left to erp alone.
#
# Then it decides every connection setting of the shell for that server: it removes each
# exported PG* variable (PGPASSWORD, PGUSER, PGDATABASE, PGSERVICE, PGHOSTADDR, PGOPTIONS,
# PGSSL*, ... which libpq and the program would otherwise read) and MERVANTA_SKIP_PG, and
# exports PGHOST/PGPORT of the server, PGPASSFILE naming no file (so that ~/.pgpass is not read)
# and PGSSLMODE/PGGSSENCMODE=disable (the server has neither). The tests then connect as the
# program's default role with its default password, whatever the shell had set, and a test that
# cannot connect fails with the reason. Sourcing it again while its server runs starts nothing
# but sets these again. The server stops when the sourcing shell exits.
# Installs nothing: scripts/deps.sh lists postgresql. Returns non-zero when no server could be
# started.

mervanta_pg_start() {
    if [ -n "${MERVANTA_PG_DIR:-}" ] && [ -f "$MERVANTA_PG_DIR/data/postmaster.pid" ] &&
        [ -n "${MERVANTA_PG_PORT:-}" ]; then
        mervanta_pg_environment
        return 0
    fi

    # No setting of the calling shell reaches the server's tools either.
    unset MERVANTA_PG_PORT
    mervanta_pg_environment

    local bindir=""
    if [ -n "${MERVANTA_PG_BINDIR:-}" ]; then
        bindir=$MERVANTA_PG_BINDIR
    else
        local candidate
        for candidate in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -rV); do
            if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then
                bindir=$candidate
                break
            fi
        done
    fi
    if [ -z "$bindir" ]; then
        echo "pg-test-server: no PostgreSQL server binaries found (scripts/deps.sh installs them)" >&2
        return 1
    fi

    # The server refuses to run as root: run it as the postgres system user then.
    local -a as_owner=()
    if [ "$(id -u)" -eq 0 ]; then
        if ! id postgres >/dev/null 2>&1; then
            echo "pg-test-server: running as root but there is no postgres user" >&2
            return 1
        fi
        as_owner=(runuser -u postgres --)
    fi

    MERVANTA_PG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/mervanta-pg.XXXXXX")
    export MERVANTA_PG_DIR
    if [ "${#as_owner[@]}" -gt 0 ]; then
        chown postgres: "$MERVANTA_PG_DIR"
    fi

    # A free port: ask the kernel for one, then hand it to the server.
    local port
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()' 2>/dev/null || true)
    if [ -z "$port" ]; then
        port=$((20000 + RANDOM % 20000))
    fi

    "${as_owner[@]}" "$bindir/initdb" -D "$MERVANTA_PG_DIR/data" -U postgres -E UTF8 --locale=C --no-sync \
        --auth-local=trust --auth-host=scram-sha-256 >"$MERVANTA_PG_DIR/initdb.log" 2>&1 || {
        echo "pg-test-server: initdb failed:" >&2
        cat "$MERVANTA_PG_DIR/initdb.log" >&2
        return 1
    }
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$MERVANTA_PG_DIR/data" -l "$MERVANTA_PG_DIR/server.log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $MERVANTA_PG_DIR -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null || {
        echo "pg-test-server: the server did not start:" >&2
        cat "$MERVANTA_PG_DIR/server.log" >&2
        return 1
    }
    MERVANTA_PG_BINDIR=$bindir
    export MERVANTA_PG_BINDIR
    trap mervanta_pg_stop EXIT

    local psql=("$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$MERVANTA_PG_DIR" -p "$port" -U postgres -d postgres)
    "${psql[@]}" -c "CREATE ROLE erp LOGIN PASSWORD '758204913'" >/dev/null &&
        "${psql[@]}" -c "CREATE ROLE erp_reader LOGIN PASSWORD '758204913'" >/dev/null &&
        "${psql[@]}" -c "ALTER ROLE erp_reader SET temp_file_limit = '1GB'" -c "ALTER ROLE erp_reader SET work_mem = '16MB'" >/dev/null &&
        "${psql[@]}" -c "ALTER ROLE erp SET temp_file_limit = '10GB'" >/dev/null &&
        "${psql[@]}" -c "CREATE ROLE erp_shop LOGIN PASSWORD 'shop-own-pw' IN ROLE erp" >/dev/null &&
        "${psql[@]}" -c "CREATE DATABASE erp OWNER erp ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8' TEMPLATE template0" >/dev/null || {
        echo "pg-test-server: could not create the roles and database erp" >&2
        return 1
    }
    # As README advises a shop: set_config() for the program's role alone, so that the tests
    # prove the reader's session is set up without it.
    "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$MERVANTA_PG_DIR" -p "$port" -U postgres -d erp \
        -c "REVOKE EXECUTE ON FUNCTION set_config(text, text, boolean) FROM PUBLIC; GRANT EXECUTE ON FUNCTION set_config(text, text, boolean) TO erp" >/dev/null || {
        echo "pg-test-server: could not take set_config away from the other roles" >&2
        return 1
    }

    MERVANTA_PG_PORT=$port
    export MERVANTA_PG_PORT
    mervanta_pg_environment
    echo "pg-test-server: PostgreSQL for the tests on 127.0.0.1:$port ($MERVANTA_PG_DIR)" >&2
}

# The connection settings of the shell: those of the server alone. Says which of the shell's own
# settings it removed or replaced.
mervanta_pg_environment() {
    local name changed=()
    local -A before=()
    for name in $(compgen -e); do
        case $name in
        PG* | MERVANTA_SKIP_PG)
            before[$name]=${!name}
            unset "$name"
            ;;
        esac
    done
    if [ -n "${MERVANTA_PG_PORT:-}" ]; then
        export PGHOST=127.0.0.1
        export PGPORT=$MERVANTA_PG_PORT
        export PGPASSFILE=$MERVANTA_PG_DIR/no-password-file
        export PGSSLMODE=disable
        export PGGSSENCMODE=disable
    fi
    for name in "${!before[@]}"; do
        if [ -z "${!name+set}" ] || [ "${!name}" != "${before[$name]}" ]; then
            changed+=("$name")
        fi
    done
    if [ ${#changed[@]} -gt 0 ]; then
        echo "pg-test-server: the tests do not use the shell's ${changed[*]}" >&2
    fi
}

mervanta_pg_stop() {
    if [ -n "${MERVANTA_PG_DIR:-}" ] && [ -d "$MERVANTA_PG_DIR" ]; then
        local -a as_owner=()
        [ "$(id -u)" -eq 0 ] && as_owner=(runuser -u postgres --)
        "${as_owner[@]}" "$MERVANTA_PG_BINDIR/pg_ctl" -D "$MERVANTA_PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
        rm -rf "$MERVANTA_PG_DIR"
    fi
    unset MERVANTA_PG_DIR MERVANTA_PG_PORT
}

mervanta_pg_start
