document.getElementById("page").textContent = "Tavolin";
