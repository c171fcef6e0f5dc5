// Helpers shared by the sample's commands.
function decorate(text) {
    return "<!-- " + text + " -->";
}
