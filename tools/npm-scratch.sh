# Shared by the tools that need pinned npm packages: installs the packages of
# a tool folder's package.json / package-lock.json into a scratch folder
# (never into the repository), again only when the pinned set changed.
#   install_pinned_packages TOOL_DIR SCRATCH_DIR
install_pinned_packages() {
  local here=$1 scratch=$2
  mkdir -p "$scratch"
  cp "$here/package.json" "$here/package-lock.json" "$here/.npmrc" "$scratch/"
  local stamp="$scratch/node_modules/.corvane-lock"
  if ! cmp -s "$here/package-lock.json" "$stamp" 2>/dev/null; then
    (cd "$scratch" && npm ci)
    cp "$here/package-lock.json" "$stamp"
  fi
}
