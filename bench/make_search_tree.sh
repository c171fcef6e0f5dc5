#!/bin/sh
# Makes the real node_modules tree the search benchmarks (bench_findinfiles,
# bench_agenttools) run on: real npm packages of a web project installed into a
# scratch folder outside the repository, about 1.1 GB in 106,000 files, with
# the binaries some packages bring (a 104 MB compiler among them). Nothing here
# is part of the build.
#
#   bench/make_search_tree.sh [FOLDER]     (default: /tmp/search-nm)
#
# The benchmarks read FOLDER/node_modules (CORVANE_BENCH_NODE_MODULES overrides
# it). npm picks the newest versions within the ranges below, so a tree made
# later differs a little; the benchmarks compare their peers in the same run.
set -e
dir=${1:-/tmp/search-nm}
mkdir -p "$dir"
cd "$dir"
cat > package.json <<'EOF'
{"name":"scratch","version":"1.0.0","private":true,"dependencies":{
 "@babel/core":"^7.29.19","@fortawesome/fontawesome-free":"^7.3.1",
 "@mui/icons-material":"^9.6.0","@mui/material":"^9.6.0","antd":"^6.7.2",
 "aws-sdk":"^2.1693.0","bootstrap":"^5.3.9","date-fns":"^4.4.0","eslint":"^10.17.0",
 "lodash":"^4.18.1","moment":"^2.31.0","monaco-editor":"^0.58.0","next":"^16.5.1",
 "rxjs":"^7.8.2","three":"^0.187.0","typescript":"^7.0.2","webpack":"^5.113.0"}}
EOF
npm install --no-audit --no-fund
