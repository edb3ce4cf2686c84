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
PORT="${KESTROVA_PORT:-8787}"
mkdir -p "$RUN_DIR/data"
# A fresh application key for this machine, shared by the backend and the app.
if [ ! -f "$RUN_DIR/app_key" ]; then
  (umask 077; openssl rand -hex 32 | cut -c1-31 > "$RUN_DIR/app_key")
fi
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
  "airplane_mode": false,
  "android_id": "demo-android-id"
}
JSON
)
"$BUILD_DIR/kestrova-backend" --settings "$RUN_DIR/settings.json" --db "$RUN_DIR/backend.sqlite" \
  --listen "127.0.0.1:$PORT" --seed backend/seed/demo.json &
BACKEND_PID=$!
trap 'kill $BACKEND_PID 2>/dev/null || true; wait $BACKEND_PID 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  curl -s -o /dev/null -I "$BASE/probe" && break
  sleep 0.1
done
"$BUILD_DIR/kestrova" --settings "$RUN_DIR/settings.json" --data-dir "$RUN_DIR/data" "$@"
