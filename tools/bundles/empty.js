// Stands in for the Node modules CSScomb's command line needs and the tool
// page does not; minimatch only reads the path separator.
module.exports = { EOL: "\n", sep: "/" };
