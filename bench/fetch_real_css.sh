#!/bin/sh
# Fetches real-world style sheets from npm packages into a scratch folder outside the
# repository, for the big-file benchmarks (bench_bigfiles, bench_linestore). Nothing here
# is part of the build; the benchmarks build their large inputs from these files.
#
#   bench/fetch_real_css.sh [FOLDER]     (default: /tmp/corvane-bench-css)
set -e
dir=${1:-/tmp/corvane-bench-css}
mkdir -p "$dir/packs" "$dir/css" "$dir/min"
cd "$dir/packs"
npm pack --silent bootstrap@5.3 bulma@1.0 foundation-sites@6.9 materialize-css@1.0 \
    semantic-ui-css@2.5 uikit@3 tachyons@4.12 @fortawesome/fontawesome-free@6 animate.css@4 \
    >/dev/null
for f in *.tgz; do
    mkdir -p "x/${f%.tgz}"
    tar xzf "$f" -C "x/${f%.tgz}"
done
# The main readable sheet and the main minified sheet of each framework.
take() { cp "$(ls $1 | head -n 1)" "$dir/$2/$3"; }
take 'x/bootstrap-*/package/dist/css/bootstrap.css' css 01-bootstrap.css
take 'x/bulma-*/package/css/bulma.css' css 02-bulma.css
take 'x/foundation-sites-*/package/dist/css/foundation.css' css 03-foundation.css
take 'x/materialize-css-*/package/dist/css/materialize.css' css 04-materialize.css
take 'x/semantic-ui-css-*/package/semantic.css' css 05-semantic.css
take 'x/uikit-*/package/dist/css/uikit.css' css 06-uikit.css
take 'x/tachyons-*/package/css/tachyons.css' css 07-tachyons.css
take 'x/fortawesome-fontawesome-free-*/package/css/all.css' css 08-fontawesome.css
take 'x/animate.css-*/package/animate.css' css 09-animate.css
take 'x/bootstrap-*/package/dist/css/bootstrap.min.css' min 01-bootstrap.min.css
take 'x/bulma-*/package/css/bulma.min.css' min 02-bulma.min.css
take 'x/foundation-sites-*/package/dist/css/foundation.min.css' min 03-foundation.min.css
take 'x/semantic-ui-css-*/package/semantic.min.css' min 05-semantic.min.css
take 'x/uikit-*/package/dist/css/uikit.min.css' min 06-uikit.min.css
echo "$dir"
