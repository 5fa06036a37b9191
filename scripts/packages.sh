# Debian packages the build and the tests need; sourced by run.sh and test.sh.
BUILD_PACKAGES=(build-essential cmake ninja-build qt6-base-dev qt6-translations-l10n
    fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev clang-format-14
    clang-14 libclang-rt-14-dev libspng-dev pkg-config)
REFEREE_PACKAGES=(pngcheck xvfb xauth ghostscript imagemagick libtiff-tools libjpeg-turbo-progs
    giflib-tools netpbm python3 python3-pil sigrok-cli xdotool desktop-file-utils appstream
    libxml2-utils shared-mime-info xdg-utils libfile-mimeinfo-perl man-db python3-ezdxf
    libreoffice-draw-nogui libreoffice-impress-nogui
    libwmf-bin libmagickcore-6.q16-6-extra cups-daemon cups-client fontconfig
    librsvg2-bin)

ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installiere: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# A missing referee fails the run rather than skipping quietly.
check_referees() {
    local tool
    # soffice reads our CGM files through its import filter, which comes with the presentation
    # program; the drawing program alone does not register it.
    for tool in tiffinfo tiffcp djpeg cjpeg giftext /usr/bin/convert gs pnmtopng pngtopnm pngcheck \
        python3 sigrok-cli \
        xdotool desktop-file-validate appstreamcli xmllint update-mime-database xdg-mime mimetype man fc-match \
        /usr/bin/soffice wmf2svg /usr/sbin/cupsd /usr/sbin/lpadmin lp rsvg-convert; do
        command -v "$tool" >/dev/null || { echo "Referee fehlt: $tool" >&2; exit 1; }
    done
    # ImageMagick reads our metafiles through its extra coders.
    /usr/bin/convert -list format 2>/dev/null | grep -q '^ *WMF' || { echo "Referee fehlt: libmagickcore-6.q16-6-extra" >&2; exit 1; }
    # The region fill tests compare with PIL's flood fill, run by the system's python3.
    /usr/bin/python3 -c 'import PIL.ImageDraw' 2>/dev/null || { echo "Referee fehlt: python3-pil" >&2; exit 1; }
    # The DXF tests read our files back with ezdxf, strictly and with its audit.
    /usr/bin/python3 -c 'import ezdxf' 2>/dev/null || { echo "Referee fehlt: python3-ezdxf" >&2; exit 1; }
}
