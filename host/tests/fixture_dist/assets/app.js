console.log("tovrel");
