#!/usr/bin/env bash
# Installs what the build needs, builds everything, starts the stand-in backend with the demo
# data on loopback and runs the app against it. State lives in ./run (delete it to start over).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target kestrova kestrova-backend

RUN_DIR=run
mkdir -p "$RUN_DIR/data"
# A fresh application key for this machine, shared by the backend and the app.
if [ ! -f "$RUN_DIR/app_key" ]; then
  (umask 077; openssl rand -hex 32 | cut -c1-31 > "$RUN_DIR/app_key")
fi
# The settings are written once; hand edits to run/settings.json last. Its port is the one used
# unless KESTROVA_PORT says otherwise (and then the file must say the same).
if [ -f "$RUN_DIR/settings.json" ]; then
  FILE_PORT=$(sed -n 's|.*"backend_base_url": *"http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$RUN_DIR/settings.json")
  PORT="${KESTROVA_PORT:-${FILE_PORT:-8787}}"
  if [ -n "$FILE_PORT" ] && [ "$FILE_PORT" != "$PORT" ]; then
    echo "run.sh: $RUN_DIR/settings.json points the app at port $FILE_PORT, not $PORT;" \
         "edit the file or delete it to have it written for port $PORT." >&2
    exit 1
  fi
else
  PORT="${KESTROVA_PORT:-8787}"
  KEY=$(cat "$RUN_DIR/app_key")
  BASE="http://127.0.0.1:$PORT"
  (umask 077; cat > "$RUN_DIR/settings.json" <<JSON
{
  "backend_base_url": "$BASE/kestrova/",
  "app_key": "$KEY",
  "probe_url": "$BASE/probe",
  "website_url": "$BASE/",
  "store_url": "$BASE/store/com.brackwell.kestrova",
  "referral_site": "$BASE",
  "qr_service_url": "$BASE/qr/",
  "interstitial_ad_unit": "demo-interstitial",
  "rewarded_ad_unit": "demo-rewarded",
  "minigame_rewarded_ad_unit": "demo-minigame-rewarded",
  "app_version": "1.0.0",
  "culture": "en-US",
  "api_level": 34,
  "airplane_mode": false
}
JSON
  )
fi
BASE="http://127.0.0.1:$PORT"
# The phone's android_id belongs to its data folder: deleting run/data makes a new device.
if [ ! -f "$RUN_DIR/data/android_id" ]; then
  (umask 077; openssl rand -hex 8 > "$RUN_DIR/data/android_id")
fi
ANDROID_ID=$(cat "$RUN_DIR/data/android_id")

# Something else on the port would answer the app in the backend's place: stop instead.
if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
  echo "run.sh: port $PORT is already in use by another program; stop it or run with KESTROVA_PORT=<free port>" \
       "(and delete $RUN_DIR/settings.json, which names the port)." >&2
  exit 1
fi
"$BUILD_DIR/kestrova-backend" --settings "$RUN_DIR/settings.json" --db "$RUN_DIR/backend.sqlite" \
  --listen "127.0.0.1:$PORT" --seed backend/seed/demo.json &
BACKEND_PID=$!
trap 'kill $BACKEND_PID 2>/dev/null || true; wait $BACKEND_PID 2>/dev/null || true' EXIT
ready=0
for _ in $(seq 1 50); do
  if ! kill -0 "$BACKEND_PID" 2>/dev/null; then
    echo "run.sh: the backend could not start on port $PORT (see its message above);" \
         "run with KESTROVA_PORT=<free port> to use another." >&2
    exit 1
  fi
  if curl -s -o /dev/null -I "$BASE/probe"; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ "$ready" != 1 ] || ! kill -0 "$BACKEND_PID" 2>/dev/null; then
  echo "run.sh: the backend did not answer on port $PORT." >&2
  exit 1
fi
"$BUILD_DIR/kestrova" --settings "$RUN_DIR/settings.json" --data-dir "$RUN_DIR/data" \
  --set "android_id=$ANDROID_ID" "$@"
