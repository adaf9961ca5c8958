#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the
# programs needs. Quick when everything is already there.
set -euo pipefail

packages=(
  # toolchain, formatter
  build-essential cmake ninja-build pkg-config git clang-format
  # tests, benchmarks, fuzzing (clang's libFuzzer runtime)
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # Qt (QtCore for the command line and services, Widgets for the windows)
  qt6-base-dev
  # the program pictures of the splash and about windows (SVG)
  qt6-svg-dev
  # the French and German texts: catalogue tools, Qt's own catalogues
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  # the icons of actions (freedesktop icon theme)
  adwaita-icon-theme
  # checksums (benchmark reference), call stacks
  zlib1g-dev libboost-stacktrace-dev
  # picture decoders
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libgif-dev libtiff-dev libopenjp2-7-dev
  libgraphicsmagick++1-dev libcairo2-dev ghostscript
  # the phone, web and camera formats: WebP, HEIF/HEIC, AVIF, JPEG XL, camera raw
  libwebp-dev libheif-dev libavif-dev libjxl-dev libraw-dev
  # the tools that made their test pictures (cwebp, heif-enc, avifenc, cjxl)
  webp libheif-examples libavif-bin libjxl-tools
  # the engine service
  libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc
  # case folding of names (database orders)
  libicu-dev
  # picture metadata (EXIF, XMP) and the names of colour profiles (ICC)
  libexiv2-dev liblcms2-dev
  # the freedesktop trash (GIO)
  libglib2.0-dev
  # test certificates for the engine's TLS test
  openssl
  # the manual (Markdown to HTML)
  cmark
  # desktop integration: checks of the desktop entries and MIME types, the Debian package
  desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl dpkg-dev
  # window tests on a virtual X server with a window manager, and on a private session bus
  xvfb xauth x11-utils openbox dbus
  # calls to the automation service in its tests and by hand (gdbus)
  libglib2.0-bin
  # window tests on a headless Wayland compositor, with Qt's Wayland platform
  weston qt6-wayland
  # the manual pages shown in the install test, the bash completions run there,
  # the software-centre metadata validated
  man-db bash-completion appstream
  # the check of the Debian package (make deb)
  lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
